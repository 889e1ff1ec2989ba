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

#include "form_design.h"
#include "window_check.h"

namespace {

QFont Font(const DesignFont& design) {
  QFont font(QString::fromLatin1(design.face));
  font.setPixelSize(design.pixelHeight);
  font.setStyleHint(QFont::SansSerif);
  font.setFixedPitch(false);
  return font;
}

QRect Rect(const Bounds& b) { return QRect(b.left, b.top, b.width, b.height); }

}  // namespace

TMyForm::TMyForm(QWidget* parent) : QWidget(parent) {
  setObjectName("MyForm");
  setWindowTitle(kFormCaption);
  move(kRestoredBounds.left, kRestoredBounds.top);
  resize(kRestoredBounds.width, kRestoredBounds.height);
  // Qt scales logical pixels to the screen itself: the design's pixels are ours.
  setMinimumSize(MinimumClientWidth(96), MinimumClientHeight(96));
  setFont(Font(kWindowFont));
  const QFont narrow = Font(kNarrowFont);

  bOK = new QPushButton("OK", this);
  bOK->setObjectName("bOK");
  bOK->setFont(narrow);

  bFim = new QPushButton("End", this);
  bFim->setObjectName("bFim");
  bFim->setFont(narrow);

  bFile = new QPushButton("Select", this);
  bFile->setObjectName("bFile");

  MSaida = new QPlainTextEdit(this);
  MSaida->setObjectName("MSaida");
  MSaida->setFont(Font(kMemoFont));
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
  TNome->setFont(narrow);

  LNome = new QLabel(kLabelText, this);
  LNome->setObjectName("LNome");
  // Without Arial Narrow the font put in its place may be wider: the label
  // keeps its text on one line, in a smaller size if it must.
  QFont labelFont = narrow;
  labelFont.setPixelSize(LabelFontHeight(96, [&](int height) {
    QFont font = narrow;
    font.setPixelSize(height);
    LNome->setFont(font);
    return LNome->sizeHint().width();
  }));
  LNome->setFont(labelFont);

  setTabOrder(TNome, bFile);
  setTabOrder(bFile, bOK);
  setTabOrder(bOK, bFim);
  setTabOrder(bFim, MSaida);

  connect(bOK, &QPushButton::clicked, this, &TMyForm::bOKClick);
  // Enter in the path field checks, as OK does.
  connect(TNome, &QLineEdit::returnPressed, this, &TMyForm::bOKClick);
  connect(bFile, &QPushButton::clicked, this, &TMyForm::bFileClick);
  connect(bFim, &QPushButton::clicked, this, &TMyForm::bFimClick);

  showMessage = [this](const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
  };
  runOpenFile = [](QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  LayOut();
}

void TMyForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TMyForm::LayOut() {
  const FormLayout l = LayOutForm(width(), height(), 96, LNome->sizeHint().width());
  bOK->setGeometry(Rect(l.bOK));
  bFim->setGeometry(Rect(l.bFim));
  bFile->setGeometry(Rect(l.bFile));
  MSaida->setGeometry(Rect(l.MSaida));
  TNome->setGeometry(Rect(l.TNome));
  LNome->setGeometry(Rect(l.LNome));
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
