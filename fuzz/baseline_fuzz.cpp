// Random baseline files: reading one must never fail, only tell why it is
// no baseline; what it accepts must be what it read.
#include <cstdint>
#include <string>

#include "baseline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Baseline baseline("base.json");
  const std::string error = baseline.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  Finding finding;
  finding.rule = 2;
  finding.snippet = "x = 1";
  if (!error.empty() && baseline.Accepts("a.ahk", finding)) __builtin_trap();
  return 0;
}
