/*
 * Starts a program as a child process, waits for it to end and hands back its exit status and the
 * bytes it wrote. The plain run gives the child files for all three standard streams, so the
 * parent can wait first and read the results afterwards. The terminal run must go the other way
 * round, draining the output before it waits. The paused run feeds input through a pipe while
 * output still goes to files. On POSIX the child side of each run ends in ExecIn and the parent
 * side collects the status through ExitStatus.
 */
#include "run_program.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "scratch_dir.h"

#ifdef _WIN32
#include <windows.h>

#include "win32_text.h"
#else
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

// Binary mode keeps CR LF as written on Windows; an empty file gives an empty string.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

#ifdef _WIN32
// One argument quoted as the C runtime reads it back.
std::wstring Quoted(const std::wstring& arg) {
  // Backslashes alone need no quoting, as they are special only before a quote. An empty argument
  // must become "" or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote itself: one backslash
    // and a quote become three backslashes and a quote. Before other characters they stay as they
    // are.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes now stand before the closing quote, so they are doubled to keep it from
  // being read as escaped.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// The TRUE in the attributes lets the child inherit the handle. CREATE_ALWAYS empties an output
// file, so each new attempt starts afresh.
HANDLE Inheritable(const std::filesystem::path& file, bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(file.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#else
// In the child: `program` with `args`, started in `workingDir`.
[[noreturn]] void ExecIn(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir) {
  // The directory changes before execv, so a relative program path is resolved from there. _exit
  // skips the exit handlers and stdio buffers copied from the parent.
  if (::chdir(workingDir.c_str()) != 0) ::_exit(127);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// The child's exit status once it has ended; -1 when it did not exit.
int ExitStatus(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

// Standard input, output and error go through files in a scratch directory,
// so that nothing can block on a full pipe.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& workingDir) {
  ScratchDir io;
  const std::filesystem::path in = io.path() / "in", out = io.path() / "out",
                              err = io.path() / "err";
  // The temporary stream closes at the end of this statement, so the input is written out before
  // the child opens it.
  std::ofstream(in, std::ios::binary) << input;
  ProgramRun run;
#ifdef _WIN32
  std::wstring commandLine = Quoted(Widen(program));
  for (const std::string& a : args) commandLine += L" " + Quoted(Widen(a));
  PROCESS_INFORMATION pi{};
  const std::wstring dir = Widen(workingDir);
  // Under Wine on a loaded machine a start can fail for want of time (its
  // server answers late): the program is there, so it is started again,
  // a little later each time, before the test gives up.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 6 && !started; ++attempt) {
    // The waits grow from 250 to 1250 ms, 3750 ms in all over six attempts.
    if (attempt > 0) Sleep(250 * attempt);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = Inheritable(in, false);
    si.hStdOutput = Inheritable(out, true);
    si.hStdError = Inheritable(err, true);
    std::wstring line = commandLine;  // CreateProcessW may write to it
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, dir.c_str(),
                             &si, &pi);
    // Read before the CloseHandle calls, which could replace the last error.
    const DWORD error = started ? 0 : GetLastError();
    CloseHandle(si.hStdInput);
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) break;
  }
  if (!started) throw std::runtime_error("cannot start " + program);
  // The exit code is final only after the process has ended.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  run.status = static_cast<int>(status);
#else
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + program);
  if (pid == 0) {
    const int fds[3] = {::open(in.c_str(), O_RDONLY),
                        ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                        ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
    for (int i = 0; i < 3; ++i) ::dup2(fds[i], i);
    ExecIn(program, args, workingDir);
  }
  run.status = ExitStatus(pid);
#endif
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

#ifndef _WIN32
ProgramRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir) {
  termios raw{};
  ::cfmakeraw(&raw);
  int terminal = -1;
  // The child gets the terminal as its descriptors 0, 1 and 2; input is then replaced so that
  // reads end at once.
  const pid_t pid = ::forkpty(&terminal, nullptr, &raw, nullptr);
  if (pid < 0) throw std::runtime_error("cannot start " + program + " on a pseudo-terminal");
  if (pid == 0) {
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, 0);
    ExecIn(program, args, workingDir);
  }
  ProgramRun run;
  char buffer[4096];
  for (;;) {
    // Reading comes before ExitStatus because a terminal buffers only so much: a child with more
    // output would block while the parent waited.
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) run.out.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the program and its terminal are gone
  }
  ::close(terminal);
  run.status = ExitStatus(pid);
  return run;
}
#endif

#ifndef _WIN32
ProgramRun RunWithPausedInput(const std::string& program, const std::vector<std::string>& args,
                              const std::string& first, int pauseMs, const std::string& second,
                              const std::string& workingDir) {
  ScratchDir io;
  const std::filesystem::path out = io.path() / "out", err = io.path() / "err";
  int input[2];
  if (::pipe(input) != 0) throw std::runtime_error("cannot make a pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + program);
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::close(input[0]);
    ::close(input[1]);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    ExecIn(program, args, workingDir);
  }
  ::close(input[0]);
  const auto put = [&](const std::string& bytes) {
    // A write may take only part of the bytes, so the next one resumes at the offset reached.
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(input[1], bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  };
  put(first);
  // Until the program has read it all (a pipe tells what it holds at either end).
  for (int waited = 0, held = 1; held > 0 && waited < 30000; ++waited) {
    // FIONREAD gives the bytes still unread in the pipe. With 1 ms sleeps, the 30000 rounds bound
    // the wait at roughly 30 seconds or somewhat more.
    if (::ioctl(input[1], FIONREAD, &held) != 0) break;
    if (held > 0) ::usleep(1000);
  }
  ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
  put(second);
  ::close(input[1]);
  ProgramRun run;
  // The write end is closed before this wait, so a program that reads to the end of its input can
  // finish.
  run.status = ExitStatus(pid);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}
#endif
