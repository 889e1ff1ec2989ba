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

ScriptFiles& SystemFiles() {
  static DiskFiles files;
  return files;
}
