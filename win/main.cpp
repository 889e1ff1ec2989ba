// ahk-pitfalls.exe [PATH]: the window, for Windows. A script given (by
// Explorer's "Check for pitfalls", "Open with", or a drop on the program or
// its shortcut) is in the path field and checked at once.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "apply_settings.h"
#include "my_form.h"
#include "platform.h"
#include "settings_file.h"
#include "win32_text.h"

namespace {

// The first argument, split from the command line as the C runtime does.
std::optional<std::string> GivenPath() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return std::nullopt;
  std::optional<std::string> path;
  if (argc > 1) path = Narrow(argv[1]);
  LocalFree(argv);
  return path;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  TMyForm MyForm;
  const std::optional<std::string> given = GivenPath();
  StartForm(MyForm, SettingsFileToRead(ExecutablePath(), UserConfigDirectory()), given);

  // A dialog's message loop, so that Tab and Shift+Tab move the focus.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(MyForm.Handle(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}
