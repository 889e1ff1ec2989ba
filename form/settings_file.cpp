#include "settings_file.h"

#include <memory>

#include "line_scan.h"
#include "platform.h"

namespace {

// The number's text is at most this long; the rest of its line is ignored.
constexpr std::size_t kMaxNumberText = 255;

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

bool EndsWithExe(const std::string& name) {
  return name.size() >= 4 && UpperAscii(std::string_view(name).substr(name.size() - 4)) == ".EXE";
}

}  // namespace

std::string SettingsPath(const std::string& executablePath) {
  const std::size_t slash = executablePath.find_last_of(kPathSeparators);
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string path = executablePath;
  if (EndsWithExe(path.substr(nameStart))) path.resize(path.size() - 4);
  return path + ".INI";
}

std::string SettingsFileToRead(const std::string& executablePath,
                               const std::string& userConfigDirectory, ScriptFiles& files) {
  std::string own = SettingsPath(executablePath);
  if (userConfigDirectory.empty() || files.IsRegularFile(own)) return own;
  return JoinPath(JoinPath(userConfigDirectory, "ahk-pitfalls"), "ahk-pitfalls.INI");
}

std::optional<std::int32_t> ParseWholeNumber(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size()) {
    const char c = text[i];
    if (c == '$' || c == 'x' || c == 'X') {
      base = 16;
      ++i;
    } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    } else if (c == '%') {
      base = 2;
      ++i;
    } else if (c == '&') {
      base = 8;
      ++i;
    }
  }
  if (i == text.size()) return std::nullopt;
  std::uint32_t value = 0;  // wraps: only the low 32 bits are kept
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= static_cast<int>(base)) return std::nullopt;
    value = value * base + static_cast<std::uint32_t>(digit);
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

WindowSettings ReadWindowSettings(ByteSource& file) {
  WindowSettings settings;
  ScriptReader reader(file);
  if (reader.AtEnd()) return settings;
  std::string_view line1 = reader.ReadLine();
  // Notepad may open the file with a byte order mark (a UTF-16 one is read
  // as UTF-8's): it belongs to no path.
  if (line1.substr(0, 3) == "\xEF\xBB\xBF") line1.remove_prefix(3);
  settings.scriptPath = std::string(line1);
  if (reader.AtEnd()) return settings;

  // The number starts on line 2, or on a later line when line 2 is blank.
  int c = reader.Peek();
  while (c >= 0 && c <= 32) {
    reader.Advance();
    c = reader.Peek();
  }
  if (c < 0) {
    settings.tabWidth = 0;
    return settings;
  }
  std::string text;
  while (c > 32 && text.size() < kMaxNumberText) {
    text += static_cast<char>(c);
    reader.Advance();
    c = reader.Peek();
  }
  // A line 2 that is not a number keeps the default.
  if (const auto number = ParseWholeNumber(text)) settings.tabWidth = *number;
  return settings;
}

WindowSettings LoadSettings(const std::string& settingsPath, ScriptFiles& files) {
  const std::unique_ptr<ByteSource> file = files.Open(settingsPath);
  if (!file) return {};
  try {
    return ReadWindowSettings(*file);
  } catch (const std::exception&) {
    // An unreadable settings file is no error: the defaults apply.
    return {};
  }
}
