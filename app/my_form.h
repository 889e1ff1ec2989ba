#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "script_file.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The tool's one window: the path field, Select, OK and End, and the report.
class TMyForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMyForm(QWidget* parent = nullptr);

  std::int32_t tabWidth() const { return Tag; }
  void setTabWidth(std::int32_t width) { Tag = width; }
  // The path field's text, from a path as the program keeps paths.
  void setPath(const std::string& path);
  void showAtStart() { showMaximized(); }

  QPushButton* bOK;
  QPushButton* bFim;
  QPushButton* bFile;
  QPlainTextEdit* MSaida;
  QFileDialog* OpenFile;
  QLineEdit* TNome;
  QLabel* LNome;

  // How a message reaches the user: a modal box with an OK button. Tests
  // replace it, as they replace running the file-open dialog (true when the
  // user confirmed a file).
  std::function<void(const QString& text)> showMessage;
  std::function<bool(QFileDialog& dialog)> runOpenFile;
  ScriptFiles* files = &SystemFiles();

 public slots:
  void bOKClick();
  void bFileClick();
  void bFimClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A script dropped on the window is checked as if typed and OK pressed.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The path field takes a dropped file the same way; dropped text it takes
  // as text.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Puts the controls where the design has them, or where they still fit
  // when the window is smaller.
  void LayOut();

  std::int32_t Tag = 4;  // the tab width for indentation
};
