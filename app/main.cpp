// ahk-pitfalls [PATH]: the window. A script given (by a file manager's
// "Open with", or a drop on the program) is in the path field and checked
// at once.
#include <QApplication>
#include <optional>
#include <string>

#include "apply_settings.h"
#include "my_form.h"
#include "platform.h"
#include "settings_file.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  std::optional<std::string> givenPath;
  if (argc > 1) givenPath = argv[1];
  TMyForm MyForm;
  StartForm(MyForm, SettingsFileToRead(ExecutablePath(), UserConfigDirectory()), givenPath);
  return app.exec();
}
