#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "script_reader.h"

// The file system as the check command sees it; tests replace it to make
// opening or reading fail.
class ScriptFiles {
 public:
  virtual ~ScriptFiles() = default;
  // Whether `path` names an existing regular file. Directories, FIFOs and
  // devices do not count: reading them could block or never end.
  virtual bool IsRegularFile(const std::string& path) = 0;
  // The opened file, or null when it cannot be opened.
  virtual std::unique_ptr<ByteSource> Open(const std::string& path) = 0;
  // Puts `bytes` in the place of the file at `path` through a new file
  // beside it (ReplacingFile), so that a failure leaves the old one whole.
  // The reason when that failed, empty when it was done.
  virtual std::string Replace(const std::string& path, std::string_view bytes);
};

// The real file system.
ScriptFiles& SystemFiles();
