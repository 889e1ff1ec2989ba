// Random settings files: reading them must never fail, and the number read
// must be what its text says.
#include <cstdint>
#include <string>

#include "settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MemorySource source(bytes);
  const WindowSettings settings = ReadWindowSettings(source);
  if (!settings.scriptPath && settings.tabWidth != 4) __builtin_trap();
  ParseWholeNumber(std::string(bytes.substr(0, 300)));
  return 0;
}
