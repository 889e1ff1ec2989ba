// win_memo_bench [FINDINGS [keys]]: under Wine or on Windows, the time from
// pressing OK to the memo showing a report of that many findings (100,000
// unless given), painted; and where it goes: the check, the report's
// conversion to UTF-16, and the memo taking the text. With "keys", the time
// instead of 1,000 presses of the down arrow in that report, each painted.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "my_form.h"
#include "platform.h"
#include "win32_text.h"
#include "window_check.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long findings = argc > 1 ? std::atol(argv[1]) : 100000;
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  const std::string path = Narrow(dir) + "ahk-memo-bench.ahk";
  {
    std::ofstream script(std::filesystem::path(Widen(path)), std::ios::binary);
    for (long i = 0; i < findings; ++i) script << "    total = total + " << i << "\r\n";
  }
  TMyForm form;
  form.showMessage = [](const std::wstring& text) { std::fprintf(stderr, "%ls\n", text.c_str()); };
  ShowWindow(form.Handle(), SW_SHOWMAXIMIZED);
  UpdateWindow(form.Handle());
  SetWindowTextW(form.TNome, Widen(path).c_str());

  auto start = std::chrono::steady_clock::now();
  const WindowCheck check = CheckForWindow(path, 4, ".");
  const double checking = Since(start);
  start = std::chrono::steady_clock::now();
  std::string joined;
  for (const std::string& line : check.lines) joined += line + "\r\n";
  const std::wstring text = Widen(joined);
  const double converting = Since(start);

  double best = 1e12;
  for (int run = 0; run < 2; ++run) {
    SetWindowTextW(form.MSaida, L"");
    start = std::chrono::steady_clock::now();
    SendMessageW(form.bOK, BM_CLICK, 0, 0);
    RedrawWindow(form.MSaida, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    best = std::min(best, Since(start));
  }
  if (argc > 2 && std::string(argv[2]) == "keys") {
    SetForegroundWindow(form.Handle());
    SetFocus(form.MSaida);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
      SendMessageW(form.MSaida, WM_KEYDOWN, VK_DOWN, 0);
      UpdateWindow(form.MSaida);
    }
    best = Since(start);
  }
  std::printf("%.0f\n", best);
  std::fprintf(stderr, "check %.0f ms, conversion %.0f ms, memo text %lld characters\n", checking,
               converting, static_cast<long long>(GetWindowTextLengthW(form.MSaida)));
  DeleteFileW(Widen(path).c_str());
  return 0;
}
