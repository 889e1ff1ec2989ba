// ahk-pitfalls: the window.
#include <QApplication>

#include "apply_settings.h"
#include "my_form.h"
#include "platform.h"
#include "settings_file.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TMyForm MyForm;
  ApplySettings(MyForm, SettingsPath(ExecutablePath()));
  MyForm.showMaximized();
  return app.exec();
}
