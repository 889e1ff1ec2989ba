#pragma once

#include <string>

#include "my_form.h"

// Puts what the settings file at `settingsPath` gives into the window: the
// saved script path when it names something that exists, and the tab width.
void ApplySettings(TMyForm& form, const std::string& settingsPath);
