#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "script_file.h"

// What a window starts with: the path it was started with when there is
// one, as given; otherwise the saved script path when it names anything that
// exists (a file or a directory; OK then tells whether it can be checked),
// otherwise empty. And the tab width.
struct StartUp {
  std::string path;
  std::int32_t tabWidth = 4;
};

StartUp ReadStartUp(const std::string& settingsPath,
                    const std::optional<std::string>& givenPath = std::nullopt,
                    ScriptFiles& files = SystemFiles());
