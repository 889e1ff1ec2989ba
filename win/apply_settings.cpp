/*
 * Puts the start-up path and tab width into the window.
 */
#include "apply_settings.h"

#include "start_up.h"
#include "win32_text.h"

void ApplySettings(TMyForm& form, const std::string& settingsPath,
                   const std::optional<std::string>& givenPath) {
  const StartUp startUp = ReadStartUp(settingsPath, givenPath);
  // Starts no check by itself: bOKClick reads the field when run.
  SetWindowTextW(form.TNome, Widen(startUp.path).c_str());
  form.setTabWidth(startUp.tabWidth);
}
