// ahk-pitfalls: the window.
#include <QApplication>
#include <QFile>

#include "my_form.h"
#include "settings_file.h"
#include "start_up.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TMyForm MyForm;
  const std::string executable = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
  ApplySettings(MyForm, SettingsPath(executable));
  MyForm.showMaximized();
  return app.exec();
}
