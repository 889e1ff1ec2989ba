#include "script_file.h"

#include "platform.h"

namespace {

class DiskFiles : public ScriptFiles {
 public:
  bool IsRegularFile(const std::string& path) override { return IsRegularDiskFile(path); }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    return OpenRegularFile(path);
  }
};

}  // namespace

std::string ScriptFiles::Replace(const std::string& path, std::string_view bytes) {
  ReplacingFile file(path);
  if (std::string error = file.Open(); !error.empty()) return error;
  return file.Commit(bytes);
}

ScriptFiles& SystemFiles() {
  static DiskFiles files;
  return files;
}
