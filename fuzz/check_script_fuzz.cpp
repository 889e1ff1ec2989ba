// Random scripts, tab widths and buffer sizes. Besides the sanitizers, the
// report must not depend on where the buffer refills fall.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check_script.h"
#include "display_text.h"

namespace {

LineList Check(std::string_view script, std::size_t bufferSize, std::int32_t tabWidth) {
  MemorySource source(script);
  ScriptReader reader(source, bufferSize);
  LineList report;
  const std::int64_t count = CheckScript(reader, report, tabWidth);
  // The count returned must equal the number of lines the report received.
  if (count != static_cast<std::int64_t>(report.lines.size())) std::abort();
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::int32_t tabWidth;
  // Copied because data may be unaligned; the value is used as it comes, so zero and negative
  // widths are tried too.
  std::memcpy(&tabWidth, data, 4);
  // Gives 1 to 64, so the reader is never asked for an empty buffer: 63 gives 64, 64 gives 1.
  const std::size_t smallBuffer = 1 + data[4] % 64;
  const std::string_view script(reinterpret_cast<const char*>(data) + 5, size - 5);

  const LineList whole = Check(script, kScriptBufferSize, tabWidth);
  if (Check(script, smallBuffer, tabWidth).lines != whole.lines) std::abort();
  for (const std::string& line : whole.lines) {
    // With position 0, rfind only tests whether the line starts with the prefix.
    if (line.rfind("Line ", 0) != 0) std::abort();
    DisplayText(line);
    DisplayText(line, true);
  }
  return 0;
}
