#include "my_form.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "window_check.h"

namespace {

QFont DesignFont(const QString& family, int pixelSize) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setStyleHint(QFont::SansSerif);
  font.setFixedPitch(false);
  return font;
}

}  // namespace

TMyForm::TMyForm(QWidget* parent) : QWidget(parent) {
  setObjectName("MyForm");
  setWindowTitle("Additional syntax checking in AutoHotkey");
  move(339, 116);
  resize(670, 516);
  setFont(DesignFont("Arial", 16));
  const QFont narrow = DesignFont("Arial Narrow", 16);

  bOK = new QPushButton("OK", this);
  bOK->setObjectName("bOK");
  bOK->setGeometry(1128, 48, 75, 25);
  bOK->setFont(narrow);

  bFim = new QPushButton("End", this);
  bFim->setObjectName("bFim");
  bFim->setGeometry(544, 656, 75, 25);
  bFim->setFont(narrow);

  bFile = new QPushButton("Select", this);
  bFile->setObjectName("bFile");
  bFile->setGeometry(1204, 8, 75, 25);

  MSaida = new QPlainTextEdit(this);
  MSaida->setObjectName("MSaida");
  MSaida->setGeometry(40, 80, 1182, 560);
  MSaida->setFont(DesignFont("Arial", 13));
  MSaida->setReadOnly(true);
  MSaida->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  MSaida->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  MSaida->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MSaida->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MSaida->setFocusPolicy(Qt::StrongFocus);
  MSaida->setTabChangesFocus(true);

  OpenFile = new QFileDialog(this);
  OpenFile->setObjectName("OpenFile");
  OpenFile->setFileMode(QFileDialog::ExistingFile);
  OpenFile->setAcceptMode(QFileDialog::AcceptOpen);

  TNome = new QLineEdit(this);
  TNome->setObjectName("TNome");
  TNome->setGeometry(176, 8, 1026, 28);
  TNome->setFont(narrow);

  LNome = new QLabel("AutoHotkey Source", this);
  LNome->setObjectName("LNome");
  LNome->setGeometry(40, 13, 116, 20);
  LNome->setFont(narrow);

  setTabOrder(TNome, bFile);
  setTabOrder(bFile, bOK);
  setTabOrder(bOK, bFim);
  setTabOrder(bFim, MSaida);

  connect(bOK, &QPushButton::clicked, this, &TMyForm::bOKClick);
  connect(bFile, &QPushButton::clicked, this, &TMyForm::bFileClick);
  connect(bFim, &QPushButton::clicked, this, &TMyForm::bFimClick);

  showMessage = [this](const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
  };
  runOpenFile = [](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
}

void TMyForm::bOKClick() {
  // A large script takes a moment: the busy cursor says so until the report
  // is up, and is gone before any message box.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const WindowCheck check = CheckForWindow(QFile::encodeName(TNome->text()).toStdString(), Tag,
                                           QLocale().decimalPoint().toStdString(), *files);
  if (check.showReport) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(check.lines.size()));
    for (const std::string& line : check.lines) lines.push_back(QString::fromStdString(line));
    MSaida->setPlainText(lines.join('\n'));
  }
  QApplication::restoreOverrideCursor();
  for (const std::string& text : check.messages) showMessage(QString::fromStdString(text));
}

void TMyForm::bFileClick() {
  OpenFile->selectFile(TNome->text());
  OpenFile->setNameFilter("All files (*.ahk)");
  if (runOpenFile(*OpenFile) && !OpenFile->selectedFiles().isEmpty())
    TNome->setText(OpenFile->selectedFiles().constFirst());
}

void TMyForm::bFimClick() { QApplication::quit(); }
