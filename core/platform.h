#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script_reader.h"

// What differs between POSIX and Windows. Paths are UTF-8 on Windows and the
// bytes as given on POSIX; platform_posix.cpp and platform_win32.cpp hold the
// two sides.

// The characters that end a directory in a path.
#ifdef _WIN32
inline constexpr char kPathSeparators[] = "\\/";
#else
inline constexpr char kPathSeparators[] = "/";
#endif

// Whether names differ only in case on this system: Windows' file systems.
#ifdef _WIN32
inline constexpr bool kPathsIgnoreCase = true;
#else
inline constexpr bool kPathsIgnoreCase = false;
#endif

// A path's byte as paths are compared on this system: ASCII letters folded
// where names ignore case. The one fold for paths; patterns fold their own.
constexpr char FoldPathByte(char c) {
  return kPathsIgnoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline std::string FoldedPath(std::string_view path) {
  std::string out(path);
  for (char& c : out) c = FoldPathByte(c);
  return out;
}

constexpr bool IsPathSeparator(char c) {
  for (const char* s = kPathSeparators; *s; ++s)
    if (c == *s) return true;
  return false;
}

// Whether `path` names its place from a root ("/x", and on Windows "\\x")
// or a drive ("C:..."), rather than from a folder it is relative to.
constexpr bool IsAbsolutePath(std::string_view path) {
  return (!path.empty() && IsPathSeparator(path[0])) || (path.size() > 1 && path[1] == ':');
}

// The folder that holds `path`, none for a name alone or a root.
inline std::optional<std::string> ParentFolder(const std::string& path) {
  std::size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  if (at == 0 || at == path.size()) return std::nullopt;  // a name alone, or a root
  const std::size_t sep = at - 1;
  if (sep == 0) return path.substr(0, 1);  // "/name"
#ifdef _WIN32
  if (sep == 2 && path[1] == ':') return path.substr(0, 3);  // "C:\name"
  if (sep == 1) return std::nullopt;                        // "\\server"
#endif
  return path.substr(0, sep);
}

// Whether anything exists at `path`: a file, a directory or a device.
bool PathExists(const std::string& path);

// Whether `path` names a directory, through links.
bool IsDirectory(const std::string& path);

// Whether `path` names an existing regular disk file. Directories, FIFOs,
// pipes and devices do not count: reading them could block or never end.
bool IsRegularDiskFile(const std::string& path);

// What stands at `path` that is not a regular file, in a few words for a
// message: "a directory", "a FIFO", "a device", "a socket", "a loop of
// symbolic links", "a symbolic link to nothing"; empty for a regular file
// or nothing at all.
std::string WhatStandsAt(const std::string& path);

// What stands at `path` where a file is to be read or replaced, as a
// message says it ("it is a directory", "it is not a regular file"); empty
// for a regular file or nothing at all.
inline std::string NotARegularFile(const std::string& path) {
  if (!PathExists(path) || IsRegularDiskFile(path)) return {};
  return IsDirectory(path) ? "it is a directory" : "it is not a regular file";
}

// What tells one file from another whatever the path it is reached by:
// its device and inode (POSIX), its volume and file index (Windows).
struct FileIdentity {
  std::uint64_t volume = 0, file = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The regular disk file at `path`, opened for reading; null when it cannot be
// opened or is something else by now. A read error throws a std::exception
// whose text tells the reason. `identity`, when given, gets what IdentityOf
// would tell of the file opened, from the look the open takes at it, and
// is left empty when there was none.
std::unique_ptr<ByteSource> OpenRegularFile(const std::string& path,
                                            std::optional<FileIdentity>* identity = nullptr);

// The file at `path` opened to be written from its start, made when it is
// not there (fopen's "wb", with the path as this layer takes paths); null
// with errno set when it cannot be.
std::FILE* OpenForWriting(const std::string& path);

// Standard input, read as bytes.
std::unique_ptr<ByteSource> OpenStandardInput();

// Whether standard input has bytes to read without waiting (or is a file,
// which never waits). False when that cannot be told.
bool StandardInputWaiting();

// Whether `stream` (standard output or error) is a terminal: isatty, or a
// Windows console.
bool IsTerminal(std::FILE* stream);

// Makes standard input and output binary, so that the bytes of scripts and
// reports are the same on every system, and lets a console show UTF-8.
void UseBinaryStandardStreams();

// The full path of the running program.
std::string ExecutablePath();

// The working directory, empty when it cannot be told.
std::string CurrentDirectory();

// `path` made absolute, with "." and ".." taken away by its names alone
// (links are not followed) and no separator at its end but a root's; empty
// when the working directory cannot be told. `workingDirectory`, when
// given, is CurrentDirectory() told once for many paths (POSIX; Windows
// asks the system).
std::string FullPath(const std::string& path, const std::string* workingDirectory = nullptr);

// Where the user's own settings live: $XDG_CONFIG_HOME, else ~/.config, on
// POSIX; the roaming application data folder (%APPDATA%) on Windows.
std::string UserConfigDirectory();

// The decimal separator of the user's locale.
std::string UserDecimalSeparator();

// The identity of the file at `path`, through links; nothing when there is
// none to be had.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// One entry of a directory. Links to directories (and junctions) are
// neither files nor directories here, so a walk does not follow them.
struct DirEntry {
  std::string name;
  bool isDirectory = false;
  bool isLinkToDirectory = false;
  // A regular file, where the listing tells so without a look of its own
  // (POSIX's d_type); false when it does not tell.
  bool isRegular = false;
};

// A file written whole or not at all: its bytes go to a new file in the
// target's folder, which takes the target's place once they are all on
// disk, so that a failure or a full disk leaves what was there. The new
// file is made by Open, so that a run can tell at once that it cannot
// write there; it is removed unless Commit replaced the target with it,
// also when Ctrl-C or a kill (SIGINT, SIGTERM, SIGHUP; Ctrl-C or Ctrl-Break
// on Windows) ends the program first.
// The target keeps its permissions (POSIX), or gets the usual ones.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target) : target_(std::move(target)) {}
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // The reason when the new file cannot be made, empty when it was.
  std::string Open();
  // Writes `bytes` to the new file, to the disk, and closes it; the target
  // is as it was. The reason when that failed.
  std::string Write(std::string_view bytes);
  // Puts the new file Write made in the target's place; the reason when
  // that failed, and the target is then as it was.
  std::string Commit();
  // Write, then Commit.
  std::string Commit(std::string_view bytes) {
    std::string error = Write(bytes);
    return error.empty() ? Commit() : error;
  }

 private:
  std::string target_, made_;  // the target, the new file beside it
  std::intptr_t handle_ = -1;  // the new file's descriptor or HANDLE, -1 when closed
  bool pending_ = false;       // the new file is there and has not taken the target's place
  bool written_ = false;       // Write put its bytes on the disk
  int slot_ = -1;              // where the handler of Ctrl-C and kills finds it while pending
};

// The entries of `dir`, without "." and "..". False with `error` set when
// the directory cannot be read.
bool ListDirectory(const std::string& dir, std::vector<DirEntry>& entries, std::string& error);

// `dir` and `name` joined with the system's separator.
std::string JoinPath(const std::string& dir, const std::string& name);

#ifdef _WIN32
// `path` as it reaches the Win32 API: as given, or from 260 characters on,
// past what Windows takes without it, in its full "\\?\" form
// ("\\?\UNC\" for a network path). Paths are shown and reported as given.
std::wstring ApiPath(const std::string& path);
#endif
