#include "script_head.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "replay_source.h"
#include "v2_declaration.h"

namespace {

// A head longer than this is not kept; the check reads the file anew.
constexpr std::size_t kMaxKept = 1 << 20;
// Most scripts are smaller than this: one read has all of them, which the
// check then takes from what was kept.
constexpr std::size_t kHeadBuffer = 32 << 10;

// Reads `source` and keeps what it gave, up to kMaxKept bytes.
class Keeping : public ByteSource {
 public:
  explicit Keeping(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = source_->Read(buffer, size);
    if (!tooLong_ && kept_.size() + n <= kMaxKept) kept_.append(buffer, n);
    else tooLong_ = true;
    return n;
  }
  bool tooLong_ = false;
  std::string kept_;
  std::unique_ptr<ByteSource> source_;
};

}  // namespace

ScriptHead ReadScriptHead(const std::string& path, ScriptFiles& files) {
  ScriptHead head;
  // Opening tells whether it is a regular file; the check tells the rest.
  std::unique_ptr<ByteSource> opened = files.Open(path);
  if (!opened) return head;
  Keeping keeping(std::move(opened));
  try {
    ScriptReader reader(keeping, kHeadBuffer);
    head.declaresV2 = DeclaresV2(reader);
  } catch (const std::exception&) {
    return head;  // the check meets the same error and tells it
  }
  if (!head.declaresV2 && !keeping.tooLong_)
    head.again = std::make_unique<Replaying>(std::move(keeping.kept_), std::move(keeping.source_));
  return head;
}
