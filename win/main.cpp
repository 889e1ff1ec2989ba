// ahk-pitfalls.exe: the window, for Windows.
#include <windows.h>
#include <commctrl.h>

#include "apply_settings.h"
#include "my_form.h"
#include "platform.h"
#include "settings_file.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  TMyForm MyForm;
  ApplySettings(MyForm, SettingsPath(ExecutablePath()));
  ShowWindow(MyForm.Handle(), SW_SHOWMAXIMIZED);
  SetFocus(MyForm.TNome);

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
