// Random scripts for the ignore-comment scanner: it must never fail, and
// what it accepts must be what it read from comments.
#include <bit>
#include <cstdint>
#include <string>

#include "ignore_comments.h"
#include "../tests/scan_ignore_comments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MemorySource source(bytes);
  ScriptReader reader(source);
  const IgnoreComments found = ScanIgnoreComments(reader);
  for (const IgnoreComments::Comment& c : found.comments) {
    if ((c.rules & ~kEveryRule) || c.applies < 0 || c.applies > c.line + 1) __builtin_trap();
    if (c.rules == 0) continue;  // one that accepts nothing, told among the warnings
    if (!found.Accepts(c.applies == 0 ? 1 : c.applies, std::countr_zero(c.rules) + 1)) __builtin_trap();
  }
  return 0;
}
