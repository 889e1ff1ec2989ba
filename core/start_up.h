#pragma once

#include <cstdint>
#include <string>

#include "script_file.h"

// What a window starts with: the saved script path when it names anything
// that exists (a file or a directory; OK then tells whether it can be
// checked), otherwise empty, and the tab width.
struct StartUp {
  std::string path;
  std::int32_t tabWidth = 4;
};

StartUp ReadStartUp(const std::string& settingsPath, ScriptFiles& files = SystemFiles());
