#include "start_up.h"

#include <sys/stat.h>

#include <QFile>
#include <QLineEdit>

#include "settings_file.h"

void ApplySettings(TMyForm& form, const std::string& settingsPath) {
  const Settings settings = LoadSettings(settingsPath);
  // Anything that exists is shown; OK then tells whether it can be checked.
  struct stat st {};
  if (settings.scriptPath && ::stat(settings.scriptPath->c_str(), &st) == 0)
    form.TNome->setText(QFile::decodeName(QByteArray::fromStdString(*settings.scriptPath)));
  form.setTabWidth(settings.tabWidth);
}
