#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "script_file.h"
#include "script_reader.h"

// What the settings file next to the program gives: line 1 a script path,
// line 2 the tab width.
struct WindowSettings {
  std::optional<std::string> scriptPath;
  std::int32_t tabWidth = 4;
};

// The settings file of the program at `executablePath`: its directory, its
// file name without a final ".exe" (any case), then ".INI".
std::string SettingsPath(const std::string& executablePath);

// The settings file a window reads: the one next to the program when it
// exists (a portable copy keeps its settings beside itself), otherwise
// ahk-pitfalls/ahk-pitfalls.INI in the user's configuration directory, as
// an installed program cannot keep a file per user beside itself. Without
// a configuration directory, the one next to the program.
std::string SettingsFileToRead(const std::string& executablePath,
                               const std::string& userConfigDirectory,
                               ScriptFiles& files = SystemFiles());

// Reads the settings file; one that cannot be opened gives the defaults.
WindowSettings LoadSettings(const std::string& settingsPath, ScriptFiles& files = SystemFiles());

// Reads settings from an open file.
WindowSettings ReadWindowSettings(ByteSource& file);

// A whole number as the settings file holds it: an optional sign, then
// decimal digits or a prefix "$", "0x" or "x" (hexadecimal), "%" (binary) or
// "&" (octal). Only the low 32 bits of the value count. Empty when the text
// is not such a number.
std::optional<std::int32_t> ParseWholeNumber(const std::string& text);
