#include "apply_settings.h"

#include <QFile>
#include <QLineEdit>

#include "start_up.h"

void ApplySettings(TMyForm& form, const std::string& settingsPath) {
  const StartUp startUp = ReadStartUp(settingsPath);
  form.TNome->setText(QFile::decodeName(QByteArray::fromStdString(startUp.path)));
  form.setTabWidth(startUp.tabWidth);
}
