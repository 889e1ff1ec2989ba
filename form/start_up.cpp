/*
 * Merges the saved settings with the path given at start into what a window opens with.
 */
#include "start_up.h"

#include "platform.h"
#include "settings_file.h"

StartUp ReadStartUp(const std::string& settingsPath, const std::optional<std::string>& givenPath,
                    ScriptFiles& files) {
  const WindowSettings settings = LoadSettings(settingsPath, files);
  StartUp startUp;
  // An empty given path still wins over the saved one.
  if (givenPath) startUp.path = *givenPath;
  else if (settings.scriptPath && PathExists(*settings.scriptPath)) startUp.path = *settings.scriptPath;
  startUp.tabWidth = settings.tabWidth;
  return startUp;
}
