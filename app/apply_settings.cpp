#include "apply_settings.h"

#include <QFile>
#include <QLineEdit>

#include "start_up.h"

void ApplySettings(TMyForm& form, const std::string& settingsPath,
                   const std::optional<std::string>& givenPath) {
  const StartUp startUp = ReadStartUp(settingsPath, givenPath);
  form.TNome->setText(QFile::decodeName(QByteArray::fromStdString(startUp.path)));
  form.setTabWidth(startUp.tabWidth);
}
