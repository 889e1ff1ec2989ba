// Random project settings files: reading one must never fail, only tell
// where it is wrong, and what it takes must be what the readers take.
#include <cstdint>
#include <string>

#include "glob.h"
#include "project_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ProjectSettings settings;
  const SettingsError error = ParseProjectSettings(text, settings);
  if (!error.empty()) return 0;
  if (settings.tabWidth && settings.disabled && (*settings.disabled & ~kEveryRule)) __builtin_trap();
  // Every pattern it took is one, and matches without fail.
  for (const std::string& pattern : settings.exclude) {
    if (!GlobError(pattern).empty()) __builtin_trap();
    GlobMatches(pattern, "lib/a/b/c.ahk", true);
    GlobMatches(pattern, std::string_view(pattern).substr(0, pattern.size() / 2), false);
  }
  SettingsFor(settings, "lib/x.ahk", CheckOptions{}, {});
  return 0;
}
