/*
 * Checks the platform layer against the real system: listing folders, telling what a path names,
 * joining paths, finding the settings folder and the running program, and seeing whether standard
 * input has data. Files are made in scratch folders, so results come from actual system calls. The
 * environment and standard input belong to the whole process, so the tests that replace them save
 * the old state first and put it back. Windows and POSIX builds compile different branches, and
 * the long path test exists on Windows alone.
 */
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "scratch_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// The entries of a folder, a link to a folder among them when the system
// makes one: it is told as a link, neither file nor folder.
TEST(Platform, ListsADirectoryWithoutFollowingLinks) {
  // The pass without a link runs first, so the plain listing has been checked before a Windows
  // system that refuses links skips the rest.
  for (const bool withLink : {false, true}) {
    ScratchDir scratch;
    // The literal is split after \xbc because a hex escape takes in every hex digit that follows,
    // and the f of "fung" is one.
    const std::string name = "Pr\xc3\xbc" "fung \xe6\x97\xa5.AHK";
    scratch.Write(name, "x = 1\n");
    fs::create_directory(scratch.path() / "sub");
    if (withLink) {
      std::error_code ec;
      fs::create_directory_symlink(scratch.path() / "sub", scratch.path() / "link", ec);
#ifdef _WIN32
      if (ec) GTEST_SKIP() << "this system makes no link to a directory: " << ec.message();
#else
      ASSERT_FALSE(ec) << ec.message();
#endif
    }
    std::vector<DirEntry> entries;
    std::string error;
    ASSERT_TRUE(ListDirectory(ScratchDir::Utf8(scratch.path()), entries, error)) << error;
    ASSERT_EQ(entries.size(), withLink ? 3u : 2u);
    for (const DirEntry& entry : entries) {
      EXPECT_TRUE(entry.name == name || entry.name == "sub" || entry.name == "link") << entry.name;
      EXPECT_EQ(entry.isDirectory, entry.name == "sub") << entry.name;
      EXPECT_EQ(entry.isLinkToDirectory, entry.name == "link") << entry.name;
    }
    entries.clear();
    EXPECT_FALSE(ListDirectory(ScratchDir::Utf8(scratch.path() / "none"), entries, error));
    EXPECT_FALSE(error.empty());
  }
}

// Where the window's own settings live: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config; on Windows the roaming application data
// folder, %APPDATA%.
TEST(Platform, TheUsersConfigurationFolder) {
#ifdef _WIN32
  const char* appData = std::getenv("APPDATA");
  ASSERT_NE(appData, nullptr);
  EXPECT_EQ(UserConfigDirectory(), appData);
#else
  // The value is copied because a later setenv or unsetenv may invalidate the pointer from getenv.
  // An unset variable becomes nullopt, which keeps it apart from one set to "".
  const auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto put = [](const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  };
  const std::optional<std::string> xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");
  // An empty want means that no folder is found: with XDG_CONFIG_HOME unset and HOME "rel",
  // neither gives an absolute path.
  const struct {
    std::optional<std::string> xdg, home;
    std::string want;
  } cases[] = {
      {"/x/cfg", "/h", "/x/cfg"},
      {"rel/cfg", "/h", "/h/.config"},  // a relative value is no place
      {"", "/h", "/h/.config"},
      {std::nullopt, "/h", "/h/.config"},
      {std::nullopt, "rel", ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    put("XDG_CONFIG_HOME", c.xdg);
    put("HOME", c.home);
    // A non-fatal check, so that a mismatch still reaches the two lines that restore the
    // environment; ASSERT_EQ would return before them.
    EXPECT_EQ(UserConfigDirectory(), c.want) << c.xdg.value_or("(none)") << " " << c.home.value_or("(none)");
  }
  put("XDG_CONFIG_HOME", xdg);
  put("HOME", home);
#endif
}

TEST(Platform, WhatAPathNames) {
  ScratchDir scratch;
  const std::string file = scratch.Write("\xe6\x97\xa5.ahk", "");
  const std::string dir = ScratchDir::Utf8(scratch.path());
  EXPECT_TRUE(PathExists(file) && PathExists(dir));
  EXPECT_TRUE(IsRegularDiskFile(file));
  EXPECT_FALSE(IsRegularDiskFile(dir));
  EXPECT_TRUE(IsDirectory(dir));
  EXPECT_FALSE(IsDirectory(file));
  EXPECT_NE(OpenRegularFile(file), nullptr);
  // POSIX lets open() succeed on a folder for reading, so a successful open alone does not prove a
  // regular file.
  EXPECT_EQ(OpenRegularFile(dir), nullptr);
  EXPECT_FALSE(PathExists(dir + "/none") || PathExists(""));
}

TEST(Platform, JoinsWithTheSystemsSeparator) {
#ifdef _WIN32
  EXPECT_EQ(JoinPath("lib", "a.ahk"), "lib\\a.ahk");
  EXPECT_EQ(JoinPath("lib/", "a.ahk"), "lib/a.ahk");
  EXPECT_EQ(JoinPath("C:\\", "a.ahk"), "C:\\a.ahk");
  // "C:a.ahk" is relative to the current folder of drive C; an added backslash would name a file
  // in the root instead.
  EXPECT_EQ(JoinPath("C:", "a.ahk"), "C:a.ahk");
#else
  EXPECT_EQ(JoinPath("lib", "a.ahk"), "lib/a.ahk");
  EXPECT_EQ(JoinPath("lib/", "a.ahk"), "lib/a.ahk");
  // Outside Windows a backslash is an ordinary character in a name, so the slash is still added.
  EXPECT_EQ(JoinPath("lib\\", "a.ahk"), "lib\\/a.ahk");
#endif
}

TEST(Platform, KnowsTheProgramsOwnPath) {
  const std::string path = ExecutablePath();
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
  // path as the name.
  const std::string name = path.substr(path.find_last_of(kPathSeparators) + 1);
#ifdef _WIN32
  EXPECT_EQ(name, "core_tests.exe");
#else
  EXPECT_EQ(name, "core_tests");
#endif
  EXPECT_TRUE(IsRegularDiskFile(path));
}

#ifdef _WIN32
// From 260 characters on, a path reaches the API in its full \\?\ form;
// shorter ones as they are.
TEST(Platform, LongPathsReachTheApiInTheirFullForm) {
  const std::string name(300, 'a');
  const std::wstring wname(300, L'a');
  wchar_t cwd[4096];
  GetCurrentDirectoryW(4096, cwd);
  // The current folder ends in a backslash only at a root such as C:\, so one is added elsewhere
  // before the relative case is built on it.
  const std::wstring here = std::wstring(cwd) + (std::wstring(cwd).back() == L'\\' ? L"" : L"\\");
  const std::pair<std::string, std::wstring> cases[] = {
      {"C:\\short\\a.ahk", L"C:\\short\\a.ahk"},
      {"lib/a.ahk", L"lib/a.ahk"},
      {"C:\\" + name + "\\a.ahk", L"\\\\?\\C:\\" + wname + L"\\a.ahk"},
      {"C:/" + name + "/x/../a.ahk", L"\\\\?\\C:\\" + wname + L"\\a.ahk"},
      {"lib\\" + name + ".ahk", L"\\\\?\\" + here + L"lib\\" + wname + L".ahk"},
      {"\\\\server\\share\\" + name + ".ahk", L"\\\\?\\UNC\\server\\share\\" + wname + L".ahk"},
      {"//server/share/" + name + ".ahk", L"\\\\?\\UNC\\server\\share\\" + wname + L".ahk"},
      {"\\\\?\\C:\\" + name + "\\a.ahk", L"\\\\?\\C:\\" + wname + L"\\a.ahk"},
      {"C:\\caf\xC3\xA9\\" + name, L"\\\\?\\C:\\caf\u00e9\\" + wname},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(ApiPath(path), want) << path;

  // A script deeper than 260 characters is found, walked and read.
  ScratchDir scratch;
  std::string dir = ScratchDir::Utf8(scratch.path());
  // Six names of 60 characters give at least 360 before the scratch path and separators are
  // counted. Each level is made in turn, since CreateDirectoryW creates only the last folder of a
  // path.
  for (int i = 0; i < 6; ++i) {
    dir = JoinPath(dir, std::string(60, static_cast<char>('a' + i)));
    ASSERT_TRUE(CreateDirectoryW(ApiPath(dir).c_str(), nullptr)) << dir;
  }
  const std::string script = JoinPath(dir, "deep.ahk");
  ASSERT_GE(script.size(), 360u);
  const HANDLE h = CreateFileW(ApiPath(script).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, "x = 1\n", 6, &written, nullptr);
  // The handle was opened with share mode 0, so the script cannot be opened for reading until it
  // is closed.
  CloseHandle(h);
  EXPECT_TRUE(PathExists(script));
  EXPECT_TRUE(IsDirectory(dir));
  EXPECT_TRUE(IsRegularDiskFile(script));
  std::vector<DirEntry> entries;
  std::string error;
  ASSERT_TRUE(ListDirectory(dir, entries, error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "deep.ahk");
  const std::unique_ptr<ByteSource> file = OpenRegularFile(script);
  ASSERT_NE(file, nullptr);
  char bytes[16];
  EXPECT_EQ(file->Read(bytes, sizeof bytes), 6u);
}
#endif

// Standard input replaced for the test's length by a pipe or a file.
class StandardInput {
 public:
  StandardInput() {
#ifdef _WIN32
    saved_ = GetStdHandle(STD_INPUT_HANDLE);
#else
    saved_ = ::dup(0);
#endif
  }
  // The old input is restored before the replacement is closed, so the standard handle does not
  // name a closed one. On POSIX dup2 itself closes the replaced descriptor 0, and the saved
  // duplicate is then closed too.
  ~StandardInput() {
#ifdef _WIN32
    SetStdHandle(STD_INPUT_HANDLE, saved_);
    if (read_) CloseHandle(read_);
    if (write_) CloseHandle(write_);
#else
    ::dup2(saved_, 0);
    ::close(saved_);
    if (write_ >= 0) ::close(write_);
#endif
  }
  // A copy would restore standard input and close the same handles a second time.
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

  // Call either this or File, once per object, as there is room for one set of handles.
  void Pipe() {
#ifdef _WIN32
    ASSERT_TRUE(CreatePipe(&read_, &write_, nullptr, 0));
    SetStdHandle(STD_INPUT_HANDLE, read_);
#else
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    // The write end stays open because an empty pipe without a writer reports end of file, which
    // is not the same as having no input yet.
    write_ = fds[1];
#endif
  }
  // Needs Pipe first. Nothing reads while this writes, so the bytes must fit the pipe's buffer or
  // the call would block; the test sends 23.
  void Send(const std::string& bytes) {
#ifdef _WIN32
    DWORD n = 0;
    WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
#else
    ASSERT_EQ(::write(write_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
#endif
  }
  void File(const std::filesystem::path& file) {
#ifdef _WIN32
    read_ = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    SetStdHandle(STD_INPUT_HANDLE, read_);
#else
    const int fd = ::open(file.c_str(), O_RDONLY);
    ::dup2(fd, 0);
    ::close(fd);
#endif
  }

 private:
#ifdef _WIN32
  HANDLE saved_, read_ = nullptr, write_ = nullptr;
#else
  // -1 marks no write end, since 0 is a valid descriptor. The read end needs no field: it lives on
  // as descriptor 0.
  int saved_, write_ = -1;
#endif
};

// The language server checks what came once no more input is waiting: an
// empty pipe must say so, or no diagnostics go out until the next message.
TEST(Platform, TellsWhetherStandardInputIsWaiting) {
  {
    // The inner block ends this replacement before the next one starts, so the second object saves
    // the original input and not the pipe.
    StandardInput in;
    in.Pipe();
    EXPECT_FALSE(StandardInputWaiting());
    in.Send("Content-Length: 2\r\n\r\n{}");
    EXPECT_TRUE(StandardInputWaiting());
  }
  ScratchDir scratch;
  scratch.Write("in", "Content-Length: 2\r\n\r\n{}");
  // Declared after scratch and so destroyed before it: the file is closed by the time the folder's
  // destructor runs, and Windows would refuse to delete it while open.
  StandardInput in;
  in.File(scratch.path() / "in");
  EXPECT_TRUE(StandardInputWaiting());  // a file's reads never wait
}

}  // namespace
