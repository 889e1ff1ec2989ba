#include "my_form.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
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

namespace {

// The first local file among what is dragged, empty for none.
QString DraggedFile(const QMimeData* mime) {
  if (!mime) return {};
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace

TMyForm::TMyForm(QWidget* parent) : QWidget(parent) {
  setObjectName("MyForm");
  setWindowTitle(kFormCaption);
  move(kRestoredBounds.left, kRestoredBounds.top);
  resize(kRestoredBounds.width, kRestoredBounds.height);
  // Qt scales logical pixels to the screen itself: the design's pixels are ours.
  setMinimumSize(MinimumClientWidth(96), MinimumClientHeight(96));
  setFont(Font(kWindowFont));

  const FormControls& c = kControls;
  bOK = new QPushButton(c.bOK.text, this);
  bFim = new QPushButton(c.bFim.text, this);
  bFile = new QPushButton(c.bFile.text, this);
  MSaida = new QPlainTextEdit(this);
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
  TNome = new QLineEdit(c.TNome.text, this);
  LNome = new QLabel(c.LNome.text, this);
  const std::pair<QWidget*, const ControlDesign&> designed[] = {
      {bOK, c.bOK}, {bFim, c.bFim}, {bFile, c.bFile}, {MSaida, c.MSaida}, {TNome, c.TNome}, {LNome, c.LNome}};
  for (const auto& [widget, design] : designed) {
    widget->setObjectName(design.name);
    widget->setFont(Font(*design.font));
  }

  // Without Arial Narrow the font put in its place may be wider: the label
  // keeps its text on one line, in a smaller size if it must.
  const QFont narrow = Font(*c.LNome.font);
  QFont labelFont = narrow;
  labelFont.setPixelSize(LabelFontHeight(96, [&](int height) {
    QFont font = narrow;
    font.setPixelSize(height);
    LNome->setFont(font);
    return LNome->sizeHint().width();
  }));
  LNome->setFont(labelFont);

  // Scripts may be dropped on it from a file manager.
  setAcceptDrops(true);
  TNome->installEventFilter(this);

  for (std::size_t i = 1; i < std::size(kTabOrder); ++i)
    setTabOrder(findChild<QWidget*>(kTabOrder[i - 1]), findChild<QWidget*>(kTabOrder[i]));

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

void TMyForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMyForm::dropEvent(QDropEvent* event) {
  const QString file = DraggedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  TNome->setText(QDir::toNativeSeparators(file));
  activateWindow();
  // Checked once the drop is over, so that a message box does not hold the
  // program the file came from.
  QTimer::singleShot(0, this, &TMyForm::bOKClick);
}

bool TMyForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TNome) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
        if (DraggedFile(static_cast<QDropEvent*>(event)->mimeData()).isEmpty()) break;
        static_cast<QDropEvent*>(event)->acceptProposedAction();
        return true;
      case QEvent::Drop:
        if (DraggedFile(static_cast<QDropEvent*>(event)->mimeData()).isEmpty()) break;
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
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

void TMyForm::setPath(const std::string& path) {
  TNome->setText(QFile::decodeName(QByteArray::fromStdString(path)));
}

void TMyForm::bFimClick() { QApplication::quit(); }
