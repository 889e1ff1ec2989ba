#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// Reads a file descriptor, closing it when `owned`.
class FdSource : public ByteSource {
 public:
  FdSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~FdSource() override {
    if (owned_) ::close(fd_);
  }
  FdSource(const FdSource&) = delete;
  FdSource& operator=(const FdSource&) = delete;

  std::size_t SizeHint() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  }
  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw std::system_error(errno, std::generic_category());
    }
  }
  // Only an opened disk file: standard input may be a pipe.
  bool Rewind() override { return owned_ && ::lseek(fd_, 0, SEEK_SET) == 0; }

 private:
  int fd_;
  bool owned_;
};

}  // namespace

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularDiskFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WhatStandsAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {};
    return error == ELOOP ? "a loop of symbolic links" : "a symbolic link to nothing";
  }
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

std::unique_ptr<ByteSource> OpenRegularFile(const std::string& path, std::optional<FileIdentity>* identity) {
  if (identity) identity->reset();
  // Non-blocking, so that a FIFO swapped in after the path check cannot hang
  // the open. On a regular file the flag changes nothing, so it stays.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // A larger read-ahead for a file that the system's default (128 KiB)
  // does not cover at once; most scripts are smaller, and need no call.
  constexpr off_t kReadAhead = 128 << 10;
  if (st.st_size > kReadAhead) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (identity) *identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return std::make_unique<FdSource>(fd, true);
}

std::FILE* OpenForWriting(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

std::unique_ptr<ByteSource> OpenStandardInput() { return std::make_unique<FdSource>(0, false); }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool StandardInputWaiting() {
  pollfd in{0, POLLIN, 0};
  return ::poll(&in, 1, 0) > 0;
}

void UseBinaryStandardStreams() {}

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::string CurrentDirectory() {
  std::string dir(4096, '\0');
  while (!::getcwd(dir.data(), dir.size())) {
    if (errno != ERANGE) return {};
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

std::string FullPath(const std::string& path, const std::string* workingDirectory) {
  std::string whole = path;
  if (path.empty() || path[0] != '/') {
    const std::string dir = workingDirectory ? *workingDirectory : CurrentDirectory();
    if (dir.empty()) return {};
    whole = dir + "/" + path;
  }
  std::vector<std::string_view> names;
  for (std::size_t start = 0; start <= whole.size();) {
    const std::size_t slash = std::min(whole.find('/', start), whole.size());
    const std::string_view name(whole.data() + start, slash - start);
    start = slash + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else {
      names.push_back(name);
    }
  }
  std::string full;
  for (std::string_view name : names) (full += '/') += name;
  return full.empty() ? "/" : full;
}

// Relative values are to be ignored, as the XDG base directory rules say.
std::string UserConfigDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinPath(home, ".config");
  return {};
}

std::string UserDecimalSeparator() {
  // Only the numeric category, and only while it is read: nothing else of
  // the program's output depends on the locale.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  std::string separator = ".";
  if (std::setlocale(LC_NUMERIC, "")) {
    const char* point = std::localeconv()->decimal_point;
    if (point && *point) separator = point;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  return separator;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool ListDirectory(const std::string& dir, std::vector<DirEntry>& entries, std::string& error) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    error = std::strerror(errno);
    return false;
  }
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) break;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry{name};
    // Without a type from readdir, or for a link, ask the file system.
    if (e->d_type == DT_DIR) {
      entry.isDirectory = true;
    } else if (e->d_type == DT_REG) {
      entry.isRegular = true;
    } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      const std::string path = JoinPath(dir, name);
      struct stat lst {}, st {};
      const bool isLink = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
      const bool toDir = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      entry.isLinkToDirectory = isLink && toDir;
      entry.isDirectory = !isLink && toDir;
      entry.isRegular = !isLink && S_ISREG(lst.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  const int readError = errno;
  ::closedir(d);
  if (readError != 0) {
    error = std::strerror(readError);
    return false;
  }
  return true;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

namespace {

// The new files made and not yet in place, for the signal handler that
// removes them when Ctrl-C or a kill ends the program before their time:
// a few are made at a time (a baseline, the script being written).
constexpr int kPendingSlots = 16;
std::atomic<const char*> pendingFiles[kPendingSlots];

void RemovePendingAndDie(int signal) {
  for (std::atomic<const char*>& slot : pendingFiles)
    if (const char* path = slot.load()) ::unlink(path);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Where a new file's path is kept while it is pending, or -1 when every
// slot is taken (it is then left behind by a kill, as before).
int KeepPending(const char* path) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction now {};
      // A program that handles the signal itself keeps its handler.
      if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
        struct sigaction ours {};
        ours.sa_handler = RemovePendingAndDie;
        ::sigemptyset(&ours.sa_mask);
        ::sigaction(signal, &ours, nullptr);
      }
    }
  });
  for (int i = 0; i < kPendingSlots; ++i) {
    const char* none = nullptr;
    if (pendingFiles[i].compare_exchange_strong(none, path)) return i;
  }
  return -1;
}

void ForgetPending(int slot) {
  if (slot >= 0) pendingFiles[slot].store(nullptr);
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  if (pending_) ::unlink(made_.c_str());
  ForgetPending(slot_);
}

namespace {

// Gives the new file `fd` every extended attribute of the file at `path`;
// false when one could not be given (a value it has already counts).
bool CopyAttributes(const std::string& path, int fd) {
  const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::string names(static_cast<std::size_t>(size), '\0');
  const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
  if (got < 0) return false;
  names.resize(static_cast<std::size_t>(got));
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    const ssize_t length = ::getxattr(path.c_str(), name, nullptr, 0);
    if (length < 0) return false;
    std::string value(static_cast<std::size_t>(length), '\0');
    const ssize_t read = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (read < 0) return false;
    value.resize(static_cast<std::size_t>(read));
    if (::fsetxattr(fd, name, value.data(), value.size(), 0) == 0) continue;
    std::string has(value.size(), '\0');
    if (::fgetxattr(fd, name, has.data(), has.size()) != read || has != value) return false;
  }
  return true;
}

}  // namespace

std::string ReplacingFile::Open() {
  // Only a file takes another's place: a device, a FIFO or a folder there
  // is left as it is.
  if (std::string reason = NotARegularFile(target_); !reason.empty()) return reason;
  // A link stays a link: the file it leads to is the one replaced.
  struct stat link {};
  if (::lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(target_.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  // What a new file in its place would not keep is the user's to settle:
  // another name of the same file, or a file its owner made read-only.
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && st.st_nlink > 1) return "it has other hard links, which a new file in its place would cut off";
  if (exists && !(st.st_mode & S_IWUSR)) return "it is read-only";
  const std::size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string pattern = dir + "." + name + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  made_ = pattern;
  handle_ = fd;
  pending_ = true;
  slot_ = KeepPending(made_.c_str());
  if (!exists) {
    // The permissions a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return {};
  }
  // The target's owner (root may give any, the owner its own), its
  // extended attributes (ACLs and labels among them) and permissions.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    // A file system without owners may refuse even what the new file has.
    struct stat made {};
    if (::fstat(fd, &made) != 0 || made.st_uid != st.st_uid || made.st_gid != st.st_gid)
      return "its owner and group cannot be kept";
  }
  if (!CopyAttributes(target_, fd)) return "its extended attributes cannot be kept";
  ::fchmod(fd, st.st_mode & 07777);
  return {};
}

std::string ReplacingFile::Write(std::string_view bytes) {
  if (handle_ < 0) return "the file was not opened";
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::strerror(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) return std::strerror(errno);
  handle_ = -1;
  if (::close(fd) != 0) return std::strerror(errno);
  written_ = true;
  return {};
}

std::string ReplacingFile::Commit() {
  if (!written_) return "the file was not written";
  if (::rename(made_.c_str(), target_.c_str()) != 0) return std::strerror(errno);
  pending_ = false;
  ForgetPending(slot_);
  slot_ = -1;
  return {};
}
