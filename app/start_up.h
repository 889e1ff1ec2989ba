#pragma once

#include <string>

#include "my_form.h"

// Puts the settings from `settingsPath` into the window: the saved script
// path when it names something that exists (a file or a directory), and the tab width.
void ApplySettings(TMyForm& form, const std::string& settingsPath);
