#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script_file.h"

// What a window shows after OK: the report's lines decoded for display
// (UTF-8 when valid, else Windows-1252) and the messages to show in message
// boxes once the report is up.
struct WindowCheck {
  bool showReport = false;  // false when a path message stopped the run
  std::vector<std::string> lines;
  std::vector<std::string> messages;
};

// Runs the check of the OK button for a window.
WindowCheck CheckForWindow(const std::string& path, std::int32_t tabWidth,
                           const std::string& decimalSeparator, ScriptFiles& files = SystemFiles());
