#include "start_up.h"

#include <sys/stat.h>

#include <QFile>
#include <QLineEdit>

#include "settings_file.h"

void ApplySettings(TMyForm& form, const std::string& settingsPath) {
  const Settings settings = LoadSettings(settingsPath);
  struct stat st {};
  if (settings.scriptPath && ::stat(settings.scriptPath->c_str(), &st) == 0 &&
      (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
    form.TNome->setText(QFile::decodeName(QByteArray::fromStdString(*settings.scriptPath)));
  form.setTabWidth(settings.tabWidth);
}
