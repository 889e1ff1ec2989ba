#pragma once

#include <optional>
#include <string>

#include "start_up.h"

// Puts the start-up values into a window: the path it was started with, or
// else the saved script path of the settings file at `settingsPath` when it
// names something that exists; and the tab width. Either window's TMyForm
// takes them through setPath (UTF-8) and setTabWidth.
template <class Form>
void ApplySettings(Form& form, const std::string& settingsPath,
                   const std::optional<std::string>& givenPath = std::nullopt) {
  const StartUp startUp = ReadStartUp(settingsPath, givenPath);
  form.setPath(startUp.path);
  form.setTabWidth(startUp.tabWidth);
}

// A window's start: its settings applied, the window shown (showAtStart:
// maximized), and a path it was started with checked at once, as if OK
// were pressed.
template <class Form>
void StartForm(Form& form, const std::string& settingsPath, const std::optional<std::string>& givenPath) {
  ApplySettings(form, settingsPath, givenPath);
  form.showAtStart();
  if (givenPath) form.bOKClick();
}
