#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "ignore_comments.h"
#include "platform.h"

// The findings a repository accepts as they are today, so that CI fails
// only on new ones. A finding is known by its script's path (relative to the
// baseline's folder, with "/"), its rule and its snippet, not by its line,
// so that code that moves keeps matching; each has a count, and a finding
// beyond its count is new. --write-baseline writes one, --baseline reads it.
//
//   {"findings": [
//   {"count": 1, "path": "lib/old.ahk", "rule": "pitfall-2", "snippet": "x = 1"},
//   ...
//   ]}
class Baseline : public AcceptedFindings {
 public:
  // For the baseline file at `file` (UTF-8 on Windows).
  explicit Baseline(const std::string& file);

  // Reads the file; the reason when it cannot be read or is no baseline.
  std::string Read();
  // The same for the file's text.
  std::string Parse(std::string_view text);
  // Makes ready to write the file, before anything is checked: the reason
  // when it cannot be written there.
  std::string PrepareWrite();
  // Writes what was recorded, sorted, one entry a line, in place of the
  // file as it was (which stays when the write fails); the reason when it
  // cannot.
  std::string Write();

  // Reading: accepts a finding while its key's count lasts. Writing
  // (`recording`): records every finding and accepts none.
  bool Accepts(const std::string& path, const Finding& finding) override;
  // Accepts as the file says, from counts of its own: --fix checks a script
  // before its report does.
  std::shared_ptr<AcceptedFindings> ForAnotherCheck() override;
  bool recording = false;

 private:
  using Key = std::tuple<std::string, std::string, std::string>;  // path, rule, snippet
  Key KeyOf(const std::string& path, const Finding& finding) const;

  std::filesystem::path file_, dir_;
  std::unique_ptr<ReplacingFile> written_;
  std::mutex mutex_;  // scripts are checked side by side
  std::map<Key, std::int64_t> counts_;  // what is left to accept, or what was recorded
  std::map<Key, std::int64_t> read_;    // as the file says
};
