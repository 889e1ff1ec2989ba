#pragma once

#include <optional>
#include <string>

#include "my_form.h"

// Puts the start-up values into the window: the path it was started with, or
// else the saved script path of the settings file at `settingsPath` when it
// names something that exists; and the tab width.
void ApplySettings(TMyForm& form, const std::string& settingsPath,
                   const std::optional<std::string>& givenPath = std::nullopt);
