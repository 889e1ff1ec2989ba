#include "platform.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdio>
#include <stdexcept>

#include "win32_text.h"

namespace {

// The system's own words for an error code, without the line end.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
    message.pop_back();
  return Narrow(message);
}

// A read error, with the system's words for it.
class ReadError : public std::runtime_error {
 public:
  explicit ReadError(DWORD error) : std::runtime_error(ErrorText(error)) {}
};

// Reads a file handle, closing it when `owned`.
class HandleSource : public ByteSource {
 public:
  HandleSource(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
  ~HandleSource() override {
    if (owned_) CloseHandle(handle_);
  }
  HandleSource(const HandleSource&) = delete;
  HandleSource& operator=(const HandleSource&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    DWORD n = 0;
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (ReadFile(handle_, buffer, want, &n, nullptr)) return n;
    const DWORD error = GetLastError();
    // The writer of a pipe closed its end: that is the end of the data.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    throw ReadError(error);
  }
  std::size_t SizeHint() override {
    LARGE_INTEGER size{};
    return owned_ && GetFileSizeEx(handle_, &size) && size.QuadPart > 0 ? static_cast<std::size_t>(size.QuadPart) : 0;
  }
  // Only an opened disk file: standard input may be a pipe.
  bool Rewind() override {
    LARGE_INTEGER start{};
    return owned_ && SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN);
  }

 private:
  HANDLE handle_;
  bool owned_;
};

// A disk file that is not a directory: devices such as NUL, CON or COM1
// and named pipes are no scripts, and reading CON would wait for ever.
bool IsDiskFile(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(h, &info) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;


}  // namespace

bool PathExists(const std::string& path) {
  return !path.empty() && GetFileAttributesW(ApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularDiskFile(const std::string& path) {
  if (path.empty()) return false;
  // No access asked: the handle only answers what the path names.
  const HANDLE h = CreateFileW(ApiPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool disk = IsDiskFile(h);
  CloseHandle(h);
  return disk;
}

std::string WhatStandsAt(const std::string& path) {
  if (!PathExists(path) || IsRegularDiskFile(path)) return {};
  return IsDirectory(path) ? "a directory" : "a device";
}

std::unique_ptr<ByteSource> OpenRegularFile(const std::string& path, std::optional<FileIdentity>* identity) {
  if (identity) identity->reset();
  if (path.empty()) return nullptr;
  const HANDLE h = CreateFileW(ApiPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Told as POSIX tells it, through errno, for the message's reason.
    const DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                ? EACCES
                : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
    return nullptr;
  }
  if (!IsDiskFile(h)) {
    CloseHandle(h);
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (identity && GetFileInformationByHandle(h, &info))
    *identity = FileIdentity{info.dwVolumeSerialNumber,
                             (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return std::make_unique<HandleSource>(h, true);
}

std::FILE* OpenForWriting(const std::string& path) { return _wfopen(ApiPath(path).c_str(), L"wb"); }

std::unique_ptr<ByteSource> OpenStandardInput() {
  return std::make_unique<HandleSource>(GetStdHandle(STD_INPUT_HANDLE), false);
}

bool IsTerminal(std::FILE* stream) {
  DWORD mode;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

bool StandardInputWaiting() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  switch (GetFileType(in)) {
    case FILE_TYPE_PIPE: {
      DWORD available = 0;
      // The peek fails on a pipe whose writer is gone, and under Wine on a
      // pipe from a Unix process: then nobody can tell, and the answer is
      // no, so that what came is checked at once rather than after the
      // next message.
      return PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) && available > 0;
    }
    case FILE_TYPE_DISK: return true;  // a file's reads never wait
    default: return false;             // a console, or a kind not known
  }
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
      GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode))
    SetConsoleOutputCP(CP_UTF8);
}

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string CurrentDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring dir(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, dir.data());
  if (got == 0 || got >= n) return {};
  dir.resize(got);
  return Narrow(dir);
}

std::string FullPath(const std::string& path, const std::string*) {
  const std::wstring wide = Widen(path.empty() ? "." : path);
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return {};
  full.resize(got);
  // "C:\" keeps its separator; "C:\dir\" loses it.
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return Narrow(full);
}

// The roaming application data folder (%APPDATA%): an installed program
// cannot keep a file per user beside itself.
std::string UserConfigDirectory() {
  PWSTR folder = nullptr;
  std::string dir;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder)))
    dir = Narrow(folder);
  CoTaskMemFree(folder);
  return dir;
}

std::string UserDecimalSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return ".";
  return Narrow(separator);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const HANDLE h = CreateFileW(ApiPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool ListDirectory(const std::string& dir, std::vector<DirEntry>& entries, std::string& error) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(ApiPath(JoinPath(dir, "*")).c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return true;  // an empty drive root
    error = ErrorText(e);
    return false;
  }
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    DirEntry entry{Narrow(name)};
    const bool isDir = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // Symbolic links and junctions to directories are reparse points.
    const bool isLink = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    entry.isDirectory = isDir && !isLink;
    entry.isLinkToDirectory = isDir && isLink;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  const DWORD e = GetLastError();
  FindClose(find);
  if (e != ERROR_NO_MORE_FILES) {
    error = ErrorText(e);
    return false;
  }
  return true;
}

std::wstring ApiPath(const std::string& path) {
  std::wstring wide = Widen(path);
  if (wide.size() < MAX_PATH || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // The full form also resolves what only the short form allows: relative
  // paths, "." and "..", and "/" as a separator.
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return wide;
  full.resize(got);
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  if (last == '\\' || last == '/' || (dir.size() == 2 && last == ':')) return dir + name;
  return dir + "\\" + name;
}

namespace {

// The new files made and not yet in place, for the console handler that
// removes them when Ctrl-C or Ctrl-Break ends the program before their
// time: a few are made at a time (a baseline, the script being written).
constexpr int kPendingSlots = 16;
std::atomic<wchar_t*> pendingFiles[kPendingSlots];

BOOL WINAPI RemovePending(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
    for (std::atomic<wchar_t*>& slot : pendingFiles)
      if (const wchar_t* path = slot.load()) DeleteFileW(path);
  return FALSE;  // and on to the handler that ends the program
}

// Where a new file's path is kept while it is pending, or -1 when every
// slot is taken (it is then left behind by Ctrl-C, as before).
int KeepPending(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, [] { SetConsoleCtrlHandler(RemovePending, TRUE); });
  const std::wstring wide = ApiPath(path);
  wchar_t* kept = new wchar_t[wide.size() + 1];
  std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, kept);
  for (int i = 0; i < kPendingSlots; ++i) {
    wchar_t* none = nullptr;
    if (pendingFiles[i].compare_exchange_strong(none, kept)) return i;
  }
  delete[] kept;
  return -1;
}

void ForgetPending(int slot) {
  if (slot >= 0) delete[] pendingFiles[slot].exchange(nullptr);
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  if (pending_) DeleteFileW(ApiPath(made_).c_str());
  ForgetPending(slot_);
}

std::string ReplacingFile::Open() {
  // Only a file takes another's place: a device, a FIFO or a folder there
  // is left as it is.
  if (std::string reason = NotARegularFile(target_); !reason.empty()) return reason;
  const DWORD attributes = GetFileAttributesW(ApiPath(target_).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A link stays a link: the file it leads to is the one replaced, which
    // ReplaceFileW would otherwise put in the link's place.
    const HANDLE h = CreateFileW(ApiPath(target_).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ErrorText(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info);
    // The file's own path, asked of every file and not only of a reparse
    // point: Wine shows a Unix link as the file it leads to, and replacing
    // there would put a file in the link's place and lose the script.
    std::wstring real(32768, L'\0');  // the longest path Windows takes
    const DWORD n = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
    real.resize(n < real.size() ? n : 0);
    CloseHandle(h);
    if (real.empty() && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return "the file it links to cannot be told";
    if (!real.empty()) {
      // "\\?\C:\..." or "\\?\UNC\server\...", as paths are written here.
      if (real.rfind(L"\\\\?\\UNC\\", 0) == 0) real = L"\\\\" + real.substr(8);
      else if (real.rfind(L"\\\\?\\", 0) == 0) real = real.substr(4);
      target_ = Narrow(real);
    }
    // What a new file in its place would not keep is the user's to settle.
    if (known && info.nNumberOfLinks > 1) return "it has other hard links, which a new file in its place would cut off";
    if (attributes & FILE_ATTRIBUTE_READONLY) return "it is read-only";
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    made_ = target_ + ".~" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    const HANDLE h = CreateFileW(ApiPath(made_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(h);
      pending_ = true;
      slot_ = KeepPending(made_);
      return {};
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return ErrorText(GetLastError());
  }
  return ErrorText(ERROR_FILE_EXISTS);
}

std::string ReplacingFile::Write(std::string_view bytes) {
  if (handle_ == -1) return "the file was not opened";
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(h, bytes.data(), size, &written, nullptr) || written == 0) return ErrorText(GetLastError());
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(h)) return ErrorText(GetLastError());
  CloseHandle(h);
  handle_ = -1;
  written_ = true;
  return {};
}

std::string ReplacingFile::Commit() {
  if (!written_) return "the file was not written";
  // ReplaceFileW keeps what the old file had besides its bytes (its
  // security, attributes and streams); a target not there yet is moved to.
  const std::wstring made = ApiPath(made_), target = ApiPath(target_);
  const bool replaced = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
                        ReplaceFileW(target.c_str(), made.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                     nullptr, nullptr);
  if (!replaced && !MoveFileExW(made.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return ErrorText(GetLastError());
  pending_ = false;
  ForgetPending(slot_);
  slot_ = -1;
  return {};
}
