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

#include "display_text.h"
#include "run_check.h"

namespace {

QFont DesignFont(const QString& family, int pixelSize) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setStyleHint(QFont::SansSerif);
  font.setFixedPitch(false);
  return font;
}

QString Shown(std::string_view bytes, bool cutInCharacter = false) {
  return QString::fromStdString(DisplayText(bytes, cutInCharacter));
}

// The report as the memo shows it, one decoded line per report line.
class MemoReport : public ReportSink {
 public:
  void Clear() override { lines.clear(); }
  void AddLine(const std::string& line) override { lines.push_back(Shown(line)); }
  void AddFinding(const Finding& finding) override {
    lines.push_back(Shown(FormatFinding(finding), finding.snippetCutInCharacter));
  }
  QStringList lines;
};

// Holds the message of a run until the memo shows the report.
class HeldMessages : public CheckMessages {
 public:
  void ShowMessage(const std::string& text) override { held.push_back(Shown(text)); }
  QStringList held;
};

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
  MemoReport report;
  HeldMessages messages;
  const CheckOutcome outcome =
      RunCheck(QFile::encodeName(TNome->text()).toStdString(), report, Tag,
               QLocale().decimalPoint().toStdString(), messages, *files);
  // A run stopped by a path message leaves the report as it was; otherwise
  // the memo shows what was found, also the findings before a read error.
  if (outcome != CheckOutcome::Message) MSaida->setPlainText(report.lines.join('\n'));
  for (const QString& text : messages.held) showMessage(text);
}

void TMyForm::bFileClick() {
  OpenFile->selectFile(TNome->text());
  OpenFile->setNameFilter("All files (*.ahk)");
  if (runOpenFile(*OpenFile) && !OpenFile->selectedFiles().isEmpty())
    TNome->setText(OpenFile->selectedFiles().constFirst());
}

void TMyForm::bFimClick() { QApplication::quit(); }
