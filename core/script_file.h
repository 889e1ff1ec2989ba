#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform.h"
#include "script_reader.h"

// The file system as the check command sees it; tests replace it to make
// opening or reading fail.
class ScriptFiles {
 public:
  virtual ~ScriptFiles() = default;
  // Whether `path` names an existing regular file. Directories, FIFOs and
  // devices do not count: reading them could block or never end.
  virtual bool IsRegularFile(const std::string& path) = 0;
  // What stands at `path` that is not a regular file (WhatStandsAt).
  virtual std::string WhatStandsAt(const std::string& path);
  // The opened file, or null when it cannot be opened, with errno telling
  // why where the system said.
  virtual std::unique_ptr<ByteSource> Open(const std::string& path) = 0;
  // Open, with what IdentityOf tells of the file opened when the open tells
  // it too (the real files do); `identity` is left empty otherwise.
  virtual std::unique_ptr<ByteSource> OpenWithIdentity(const std::string& path,
                                                       std::optional<FileIdentity>& identity) {
    identity.reset();
    return Open(path);
  }
  // Puts `bytes` in the place of the file at `path` through a new file
  // beside it (ReplacingFile), so that a failure leaves the old one whole,
  // when the file still holds `was` once the new one is on the disk: an
  // editor may save it meanwhile, and what it saved is not ours to replace.
  // The reason when that failed (kChangedMeanwhile for a change), empty
  // when it was done.
  virtual std::string Replace(const std::string& path, std::string_view bytes, std::string_view was);
  static constexpr const char* kChangedMeanwhile = "it changed while it was being fixed";
};

// The real file system.
ScriptFiles& SystemFiles();
