/*
 * Pins down where the window's settings file lies and what is read from it. A program path first
 * gives the file's name, then the choice falls between that place and the user's configuration
 * directory, and at last the bytes become an optional script path and a tab width. The first three
 * tests touch no disk: paths are plain strings, existence is faked and file contents come from
 * memory. The last one asks for a path that should not exist.
 */
#include "settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(SettingsPath, SitsNextToTheProgram) {
  // An ".exe" in either case gives way to ".INI" only at the very end of the path; otherwise
  // ".INI" is appended, so a folder named "a.exe.d" stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"/opt/tools/app.exe", "/opt/tools/app.INI"},
      {"/opt/tools/checker.EXE", "/opt/tools/checker.INI"},
      {"/usr/local/bin/ahk-pitfalls", "/usr/local/bin/ahk-pitfalls.INI"},
      {"/srv/a.exe.d/prog", "/srv/a.exe.d/prog.INI"},
      {"/srv/prog.exe.bak", "/srv/prog.exe.bak.INI"},
  };
  for (const auto& [program, settings] : cases) EXPECT_EQ(SettingsPath(program), settings);
#ifdef _WIN32
  const std::pair<std::string, std::string> windows[] = {
      {"C:\\Tools\\app.exe", "C:\\Tools\\app.INI"},
      {"C:\\Tools\\ahk-pitfalls.exe", "C:\\Tools\\ahk-pitfalls.INI"},
      {"C:\\a.exe.d\\prog", "C:\\a.exe.d\\prog.INI"},
      {"D:\\x\\.exe", "D:\\x\\.INI"},
  };
  for (const auto& [program, settings] : windows) EXPECT_EQ(SettingsPath(program), settings);
#endif
}

// Only the files named exist; nothing is opened.
class ExistingFiles : public ScriptFiles {
 public:
  explicit ExistingFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  // Compares the whole string exactly, so a path spelt with other separators counts as missing.
  bool IsRegularFile(const std::string& path) override {
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
  }
  // With null here, the choice has to rest on IsRegularFile alone.
  std::unique_ptr<ByteSource> Open(const std::string&) override { return nullptr; }

 private:
  std::vector<std::string> paths_;
};

TEST(SettingsFileToRead, BesideTheProgramFirstThenTheUsersOwn) {
  struct Case {
    std::vector<std::string> existing;
    // Empty stands for no user directory, which leaves the place beside the program even when no
    // file is there.
    std::string configDirectory;
    std::string read;
  };
  const Case cases[] = {
      {{"/opt/a/ahk-pitfalls.INI"}, "/home/u/.config", "/opt/a/ahk-pitfalls.INI"},
      {{"/home/u/.config/ahk-pitfalls/ahk-pitfalls.INI"}, "/home/u/.config",
       "/home/u/.config/ahk-pitfalls/ahk-pitfalls.INI"},
      // Read whether it exists or not: it gives the defaults then.
      {{}, "/home/u/.config", "/home/u/.config/ahk-pitfalls/ahk-pitfalls.INI"},
      {{}, "", "/opt/a/ahk-pitfalls.INI"},
  };
  for (const Case& c : cases) {
    ExistingFiles files(c.existing);
    std::string read = SettingsFileToRead("/opt/a/ahk-pitfalls", c.configDirectory, files);
#ifdef _WIN32
    // Makes separators uniform so that one table of expected paths serves Windows too.
    for (char& ch : read)
      if (ch == '\\') ch = '/';
#endif
    EXPECT_EQ(read, c.read) << c.configDirectory;
  }
}

TEST(ReadSettings, PathLineThenTheTabWidth) {
  struct Case {
    std::string file;
    std::optional<std::string> path;
    std::int32_t tabWidth;
  };
  // UTF-16 cases pass their length, 24 bytes, because the literals hold NULs: a 2-byte mark and 11
  // units. In the last case 254 zeros and "89" make 256 bytes, so the 9 is cut off and 8 remains.
  const Case cases[] = {
      {"", std::nullopt, 4},
      {"/s/a.ahk", "/s/a.ahk", 4},
      {"/s/a.ahk\n", "/s/a.ahk", 4},          // nothing after line 1
      {"/s/a.ahk\r\n", "/s/a.ahk", 4},
      {"/s/a.ahk\n\n", "/s/a.ahk", 0},        // only blank lines after it
      {"/s/a.ahk\n \t\r\n  ", "/s/a.ahk", 0},
      {"/s/a.ahk\n\n8\n", "/s/a.ahk", 8},     // taken from a later line
      {"/s/a.ahk\n8 columns\n", "/s/a.ahk", 8},
      {"/s/a.ahk\n  2\n9", "/s/a.ahk", 2},
      {"\n8", "", 8},
      {"p\n$10", "p", 16},
      {"p\n0x1f", "p", 31},
      {"p\nX1F", "p", 31},
      {"p\n%101", "p", 5},
      {"p\n&17", "p", 15},
      {"p\n-3", "p", -3},
      {"p\n+7", "p", 7},
      {"p\n4294967304", "p", 8},              // low 32 bits of 2^32 + 8
      {"p\n-$1", "p", -1},
      {"p\n\x1a" "8", "p", 4},                // Ctrl-Z right after line 1 ends the text
      {"p\n \n\x1a" "8", "p", 0},             // Ctrl-Z among the blanks before the number
      {"p\n8\x1a" "9", "p", 8},
      {"p\x1a\n8", "p", 4},                   // Ctrl-Z ends the text after line 1
      {"p\n8x", "p", 4},                      // not a number: the default stays
      {"p\neight", "p", 4},
      // A byte order mark from Notepad: UTF-8, UTF-16 LE and BE.
      {"\xEF\xBB\xBF/s/caf\xC3\xA9.ahk\r\n8\r\n", "/s/caf\xC3\xA9.ahk", 8},
      {std::string("\xFF\xFE/\0s\0/\0\xE9\0.\0a\0h\0k\0\r\0\n\08\0", 24), "/s/\xC3\xA9.ahk", 8},
      {std::string("\xFE\xFF\0/\0s\0/\0\xE9\0.\0a\0h\0k\0\r\0\n\08", 24), "/s/\xC3\xA9.ahk", 8},
      {"p\n$", "p", 4},
      {"p\n-", "p", 4},
      {"p\n%102", "p", 4},
      {"p\n" + std::string(254, '0') + "89", "p", 8},  // 255 bytes at most
  };
  for (const Case& c : cases) {
    MemorySource source(c.file);
    const WindowSettings settings = ReadWindowSettings(source);
    EXPECT_EQ(settings.scriptPath, c.path) << c.file;
    EXPECT_EQ(settings.tabWidth, c.tabWidth) << c.file;
  }
}

TEST(LoadSettings, MissingFileGivesTheDefaults) {
  // A missing file gives the same result as an empty one, with no error to handle.
  const WindowSettings settings = LoadSettings("/nonexistent/dir/ahk-pitfalls.INI");
  EXPECT_FALSE(settings.scriptPath);
  EXPECT_EQ(settings.tabWidth, 4);
}

}  // namespace
