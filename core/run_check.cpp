#include "run_check.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "check_script.h"
#include "ignore_comments.h"
#include "replay_source.h"

namespace {

// A script held whole; larger ones are read twice.
constexpr std::size_t kHeldScript = 256 << 10;

// A script held in memory, read until its end or a limit. The memory is
// the thread's own and kept for its next script: allocating it anew for
// every script of a walk costs more than checking them.
class HeldBytes : public ByteSource {
 public:
  // Reads `source` until its end or `limit` bytes; true at its end.
  bool ReadFrom(ByteSource& source, std::size_t limit) {
    std::vector<char>& bytes = Storage();
    for (;;) {
      if (size_ == bytes.size()) {
        if (size_ >= limit) return false;
        bytes.resize(bytes.empty() ? 1 << 16 : 2 * bytes.size());
      }
      const std::size_t n = source.Read(bytes.data() + size_, bytes.size() - size_);
      if (n == 0) return true;
      size_ += n;
    }
  }
  std::string_view bytes() const { return {Storage().data(), size_}; }
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, size_ - at_);
    std::memcpy(buffer, Storage().data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  static std::vector<char>& Storage() {
    thread_local std::vector<char> storage;
    return storage;
  }
  std::size_t size_ = 0, at_ = 0;
};

}  // namespace

std::string TimingLine(std::int64_t milliseconds, const std::string& decimalSeparator) {
  const std::int64_t tenths = (milliseconds + 50) / 100;
  return "Successful check at " + std::to_string(tenths / 10) + decimalSeparator +
         std::to_string(tenths % 10) + " seconds";
}

CheckOutcome RunCheck(const std::string& path, ReportSink& report, std::int32_t tabWidth,
                      const std::string& decimalSeparator, CheckMessages& messages,
                      ScriptFiles& files, RuleSet rules, bool honourIgnores,
                      AcceptedFindings* baseline, bool reportUnusedIgnores) {
  // A monotonic clock: a change of the wall clock cannot distort the time.
  const auto start = std::chrono::steady_clock::now();

  if (path.empty()) {
    messages.ShowMessage("File name is empty");
    return CheckOutcome::Message;
  }
  if (!files.IsRegularFile(path)) {
    messages.ShowMessage("File " + path + " does not exist");
    return CheckOutcome::Message;
  }
  std::unique_ptr<ByteSource> file = files.Open(path);
  if (!file) {
    messages.ShowMessage("Could not open the file " + path);
    return CheckOutcome::Message;
  }

  std::int64_t count = 0;
  try {
    if (!honourIgnores && !baseline) {
      ScriptReader script(*file, kScriptBufferSize);
      count = CheckScript(script, report, tabWidth, rules);
    } else {
      // The comments come first: one at the end may accept a finding at the
      // start. A small script is read once and held; a larger one is read
      // for its comments, then again for the check.
      auto held = std::make_unique<HeldBytes>();
      const bool whole = held->ReadFrom(*file, kHeldScript) ||
                         (path == "-" && held->ReadFrom(*file, std::string::npos));
      IgnoreComments comments;
      if (whole) {
        if (honourIgnores && MayHoldIgnoreComments(held->bytes())) {
          MemorySource again(held->bytes());
          ScriptReader scan(again, kScriptBufferSize);
          comments = ScanIgnoreComments(scan);
        }
        file = std::move(held);
      } else {
        Replaying all(std::string(held->bytes()), std::move(file));
        const bool may = honourIgnores && MayHoldIgnoreComments(all);
        file = files.Open(path);
        if (file && may) {
          ScriptReader scan(*file, kScriptBufferSize);
          comments = ScanIgnoreComments(scan);
          file = files.Open(path);
        }
        if (!file) {
          messages.ShowMessage("Could not open the file " + path);
          return CheckOutcome::Message;
        }
      }
      for (const auto& [line, text] : comments.warnings)
        messages.ShowMessage(path + ":" + std::to_string(line) + ": " + text);
      IgnoringSink ignoring(report, comments, baseline, path);
      if (reportUnusedIgnores) ignoring.TrackUse();
      ScriptReader script(*file, kScriptBufferSize);
      CheckScript(script, ignoring, tabWidth, rules);
      ignoring.ReportUnusedComments();
      count = ignoring.reported;
    }
  } catch (const std::exception& e) {
    file.reset();
    messages.ShowMessage("Could not read the file " + path + ": " + e.what());
    return CheckOutcome::ReadError;
  }

  if (count == 0) {
    report.AddLine("Well Done! No Errors Found.");
  } else {
    report.AddLine("");
    report.AddLine("Found " + std::to_string(count) + " error(s)");
  }
  file.reset();

  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  report.AddLine(TimingLine(elapsed.count(), decimalSeparator));
  return count == 0 ? CheckOutcome::Clean : CheckOutcome::Findings;
}
