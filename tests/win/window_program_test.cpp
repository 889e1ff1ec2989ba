// The real ahk-pitfalls.exe, started as a user starts it, with a settings
// file beside it, and driven from outside through its controls.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "my_form.h"
#include "scratch_dir.h"
#include "screenshot.h"
#include "timing_line.h"
#include "win32_text.h"

namespace {

namespace fs = std::filesystem;

struct Found {
  DWORD process;
  HWND window = nullptr;
  const wchar_t* className = L"TMyForm";  // a message box is "#32770"
};

BOOL CALLBACK FindWindowOf(HWND hwnd, LPARAM lParam) {
  auto* found = reinterpret_cast<Found*>(lParam);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t className[32] = {};
  GetClassNameW(hwnd, className, 32);
  if (process != found->process || std::wstring(className) != found->className || !IsWindowVisible(hwnd))
    return TRUE;
  found->window = hwnd;
  return FALSE;
}

// The process's window of that class, waited for up to ten seconds; null
// when none came up.
HWND WaitForWindow(DWORD process, const wchar_t* className = L"TMyForm") {
  Found found{process, nullptr, className};
  for (int i = 0; i < 200 && !found.window; ++i) {
    EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&found));
    if (!found.window) Sleep(50);
  }
  return found.window;
}

std::wstring TextOf(HWND control) {
  DWORD_PTR length = 0;
  SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 10000, &copied);
  text.resize(copied);
  return text;
}

// The control's text once it is `expected`, or what it holds after ten
// seconds: a window may show itself before its first check is over.
// The report's text once it is `expected`, its timing line's figure taken
// out (WithoutTime), or after 10 s.
std::wstring TextOnceItIs(HWND control, const std::wstring& expected) {
  std::wstring text = WithoutTime(TextOf(control));
  for (int i = 0; i < 100 && text != expected; ++i) {
    Sleep(100);
    text = WithoutTime(TextOf(control));
  }
  return text;
}

// Starts the window program in `dir` and finds its window; null when none
// came up.
HWND StartWindow(const fs::path& program, const std::wstring& arguments, const fs::path& dir,
                 PROCESS_INFORMATION& pi) {
  STARTUPINFOW si{sizeof si};
  std::wstring commandLine = L"\"" + program.wstring() + L"\"" + arguments;
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      dir.c_str(), &si, &pi))
    return nullptr;
  WaitForInputIdle(pi.hProcess, 20000);
  return WaitForWindow(pi.dwProcessId);
}

void EndWindow(HWND form, PROCESS_INFORMATION& pi) {
  SendMessageW(GetDlgItem(form, kBFim), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD status = 1;
  GetExitCodeProcess(pi.hProcess, &status);
  EXPECT_EQ(status, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST(WindowProgram, StartsMaximizedChecksTheSavedScriptAndEnds) {
  ScratchDir scratch;
  const fs::path program = scratch.path() / "ahk-pitfalls.exe";
  fs::copy_file(BuiltFile(AHK_WINDOW_PATH), program);
  const std::string script = scratch.Write(
      "sample.ahk",
      "; A sample script with one finding of each kind.\r\n"
      "x := 1\r\ncount = 0\r\nif count > 3\r\n    MsgBox, big\r\nLoop, 3\r\n{\r\n}\r\n");
  scratch.Write("ahk-pitfalls.INI", script + "\r\n8\r\n");

  PROCESS_INFORMATION pi{};
  const HWND form = StartWindow(program, L"", scratch.path(), pi);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(IsZoomed(form));
  EXPECT_EQ(TextOf(GetDlgItem(form, kTNome)), Widen(script));

  SendMessageW(GetDlgItem(form, kBOk), BM_CLICK, 0, 0);
  EXPECT_EQ(WithoutTime(TextOf(GetDlgItem(form, kMSaida))),
            L"Line 3: \"=\" usage as assignment   ==> count = 0\r\n"
            L"Line 4: \"IF\" should be followed by \"(\"   ==> if count > 3\r\n"
            L"Line 6: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit   ==> Loop, 3\r\n"
            L"\r\n"
            L"Found 3 error(s)\r\n"
            L"Successful check at #.# seconds");
  SaveScreenshot(form, ScreenshotPath("ahk-pitfalls-window.xwd"));

  EndWindow(form, pi);
}

// The text of the message box the program shows, which is then closed with
// its OK; empty when none came up.
std::wstring AnswerMessageBox(DWORD process) {
  const HWND box = WaitForWindow(process, L"#32770");
  if (!box) return {};
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (std::wstring(className) == L"Static" && !TextOf(child).empty()) text = TextOf(child);
  }
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return text;
}

// As Explorer's "Check for pitfalls", "Open with" and a drop on the program
// start it: the path given comes before the saved one, and is checked at
// once, its messages in their message box.
TEST(WindowProgram, APathGivenIsCheckedAtOnce) {
  ScratchDir scratch;
  const fs::path program = scratch.path() / "ahk-pitfalls.exe";
  fs::copy_file(BuiltFile(AHK_WINDOW_PATH), program);
  const std::string saved = scratch.Write("saved.ahk", "x := 1\r\n");
  scratch.Write("ahk-pitfalls.INI", saved + "\r\n");
  scratch.Write("caf\xc3\xa9 script.ahk", "if x\r\n");
  PROCESS_INFORMATION pi{};
  HWND form = StartWindow(program, L" \"caf\u00e9 script.ahk\" ignored", scratch.path(), pi);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(form, kTNome)), L"caf\u00e9 script.ahk");
  const std::wstring report =
      L"Line 1: \"IF\" should be followed by \"(\"   ==> if x\r\n\r\nFound 1 error(s)\r\n"
      L"Successful check at #.# seconds";
  EXPECT_EQ(TextOnceItIs(GetDlgItem(form, kMSaida), report), report);
  EndWindow(form, pi);

  form = StartWindow(program, L" missing.ahk", scratch.path(), pi);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(AnswerMessageBox(pi.dwProcessId), L"File missing.ahk does not exist");
  EXPECT_EQ(TextOf(GetDlgItem(form, kTNome)), L"missing.ahk");
  EXPECT_EQ(TextOf(GetDlgItem(form, kMSaida)), L"");
  EndWindow(form, pi);
}

// The installed window as Explorer starts it: the test of the installer
// gives the verb's command line, with the script in place of %1, and the
// script. Skipped elsewhere.
TEST(InstalledWindow, TheVerbAndAppPathsCheckTheScript) {
  const char* command = std::getenv("AHK_INSTALLED_COMMAND");
  const char* script = std::getenv("AHK_INSTALLED_SCRIPT");
  if (!command || !script) GTEST_SKIP() << "run by the installer's test";
  const std::wstring report =
      L"Line 1: \"=\" usage as assignment   ==> x = 1\r\n\r\nFound 1 error(s)\r\nSuccessful check at #.# seconds";

  // Explorer runs the command line as it stands.
  STARTUPINFOW si{sizeof si};
  PROCESS_INFORMATION pi{};
  std::wstring commandLine = Widen(command);
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << command;
  WaitForInputIdle(pi.hProcess, 20000);
  HWND form = WaitForWindow(pi.dwProcessId);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(form, kTNome)), Widen(script));
  EXPECT_EQ(TextOnceItIs(GetDlgItem(form, kMSaida), report), report);
  EndWindow(form, pi);

  // Win+R and start find the program by its name alone, through App Paths.
  const std::wstring parameters = L"\"" + Widen(script) + L"\"";
  SHELLEXECUTEINFOW run{sizeof run};
  run.fMask = SEE_MASK_NOCLOSEPROCESS;
  run.lpFile = L"ahk-pitfalls.exe";
  run.lpParameters = parameters.c_str();
  run.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExW(&run));
  ASSERT_NE(run.hProcess, nullptr);
  // The window exists before its first check is done: the check is over
  // once the program waits for input.
  WaitForInputIdle(run.hProcess, 20000);
  PROCESS_INFORMATION started{run.hProcess, nullptr, GetProcessId(run.hProcess), 0};
  form = WaitForWindow(started.dwProcessId);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(TextOnceItIs(GetDlgItem(form, kMSaida), report), report);
  EndWindow(form, started);
}

}  // namespace
