#include "apply_settings.h"

#include "start_up.h"
#include "win32_text.h"

void ApplySettings(TMyForm& form, const std::string& settingsPath) {
  const StartUp startUp = ReadStartUp(settingsPath);
  SetWindowTextW(form.TNome, Widen(startUp.path).c_str());
  form.setTabWidth(startUp.tabWidth);
}
