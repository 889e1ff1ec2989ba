// Random scripts, tab widths and buffer sizes. Besides the sanitizers, the
// report must not depend on where the buffer refills fall, nor on the lines
// the reader passes over (its marks made 64 or 32 bytes at a time) against
// every line read through the rules; nor may the comments that may hold an
// ignore comment be handed over differently.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check_script.h"
#include "display_text.h"

namespace {

// A report with the comment lines that may hold the mark among it.
class WithComments : public LineList {
 public:
  explicit WithComments(bool comments) { wantsCommentLines = comments; }
  void CommentLine(std::int64_t lineNo, std::string_view line, const LineGap&) override {
    std::size_t at = line.find(';') + 1;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && (line[at] | 0x20) == (kCommentMarkFirst | 0x20))
      lines.push_back(std::to_string(lineNo) + ";" + std::string(line));
  }
};

std::vector<std::string> Check(std::string_view script, std::size_t bufferSize, std::int32_t tabWidth,
                               bool everyLine = false, std::size_t width = 64, bool comments = false) {
  MemorySource source(script);
  ScriptReader reader(source, bufferSize);
  reader.LimitMarkWidth(width);
  WithComments report(comments);
  const std::int64_t count = CheckScript(reader, report, tabWidth, kAllRules, everyLine);
  if (!comments && count != static_cast<std::int64_t>(report.lines.size())) std::abort();
  return report.lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::int32_t tabWidth;
  std::memcpy(&tabWidth, data, 4);
  const std::size_t smallBuffer = 1 + data[4] % 64;
  const std::string_view script(reinterpret_cast<const char*>(data) + 5, size - 5);

  const std::vector<std::string> whole = Check(script, kScriptBufferSize, tabWidth);
  if (Check(script, smallBuffer, tabWidth) != whole) std::abort();
  if (Check(script, kScriptBufferSize, tabWidth, true) != whole) std::abort();
  if (Check(script, smallBuffer, tabWidth, false, 32) != whole) std::abort();
  const std::vector<std::string> comments = Check(script, smallBuffer, tabWidth, true, 64, true);
  for (const std::size_t width : {32, 64})
    if (Check(script, width == 64 ? kScriptBufferSize : smallBuffer, tabWidth, false, width, true) != comments)
      std::abort();
  for (const std::string& line : whole) {
    if (line.rfind("Line ", 0) != 0) std::abort();
    DisplayText(line);
    DisplayText(line, true);
  }
  return 0;
}
