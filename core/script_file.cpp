#include "script_file.h"

#include <exception>

#include "platform.h"

namespace {

class DiskFiles : public ScriptFiles {
 public:
  bool IsRegularFile(const std::string& path) override { return IsRegularDiskFile(path); }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    return OpenRegularFile(path);
  }
  std::unique_ptr<ByteSource> OpenWithIdentity(const std::string& path,
                                               std::optional<FileIdentity>& identity) override {
    return OpenRegularFile(path, &identity);
  }
};

}  // namespace

std::string ScriptFiles::WhatStandsAt(const std::string& path) { return ::WhatStandsAt(path); }

std::string ScriptFiles::Replace(const std::string& path, std::string_view bytes, std::string_view was) {
  ReplacingFile file(path);
  if (std::string error = file.Open(); !error.empty()) return error;
  if (std::string error = file.Write(bytes); !error.empty()) return error;
  // Looked at last, once the new file is on the disk, so that a save while
  // it was written is seen; what is left is the moment of the rename.
  std::string now;
  try {
    const std::unique_ptr<ByteSource> source = Open(path);
    if (!source) return "it can no longer be opened";
    now = ReadAll(*source);
  } catch (const std::exception& error) {
    return std::string("it can no longer be read: ") + error.what();
  }
  if (now != was) return kChangedMeanwhile;
  return file.Commit();
}

ScriptFiles& SystemFiles() {
  static DiskFiles files;
  return files;
}
