/*
 * Drives the checker's window as a user would, through its fields, buttons, keys and drops, and
 * compares the report and messages with exact texts. Most tests share a fixture holding the form,
 * a scratch folder for scripts and a list that collects messages in place of boxes; a check sets
 * the path, clicks OK and reads the report with its time masked. Layout tests first show and
 * resize the window so that geometry is settled. The start-up tests build forms of their own and
 * feed them settings files. The entry point creates the QApplication before any test runs, as no
 * widget can exist without it.
 */
#include "my_form.h"

#include <gtest/gtest.h>
#include <QDropEvent>
#include <QDragEnterEvent>
#include <QDir>
#include <QUrl>
#include <QMimeData>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>

#include "timing_line.h"
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "scratch_dir.h"
#include "apply_settings.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so the form, the messages and the folder start
// afresh and the tests can run in any order.
class MyFormTest : public ::testing::Test {
 protected:
  // The form tells its messages through this hook; with it replaced, a test reads them from
  // messages_ and does not block on a modal box.
  void SetUp() override {
    // A message box comes up with the normal cursor, the busy one gone.
    form_.showMessage = [this](const QString& text) {
      EXPECT_EQ(QApplication::overrideCursor(), nullptr) << qPrintable(text);
      messages_ << text;
    };
  }

  // The bytes come as a std::string because the UTF-16 scripts hold zero bytes, which a plain C
  // string would end at.
  QString Write(const std::string& name, const std::string& bytes) {
    return QString::fromStdString(scratch_.Write(name, bytes));
  }

  // The report, its timing line's figure taken out.
  QString Check(const QString& path) {
    form_.TNome->setText(path);
    // click() runs the connected slot before it returns, so the report can be read straight away.
    form_.bOK->click();
    // A null override cursor means that each busy cursor set during the check was restored, on the
    // failing paths too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    return Shown();
  }
  // Masks the digits alone: the separator stays, so the result ends in "#.#" or, under a German
  // locale, "#,#".
  QString Shown() const { return QString::fromStdString(WithoutTime(form_.MSaida->toPlainText().toStdString())); }

  // As the user resizes the window on the screen.
  void Resize(int width, int height) {
    // Shown first, because Qt holds back the resize event of a hidden widget; processEvents() then
    // lets the layout finish before a test reads any geometry.
    form_.show();
    form_.resize(width, height);
    QApplication::processEvents();
  }

  ScratchDir scratch_;
  // Initialized from scratch_, so it has to be declared after it.
  const fs::path dir_ = scratch_.path();
  TMyForm form_;
  QStringList messages_;
};

TEST_F(MyFormTest, LayoutAsDesigned) {
  EXPECT_EQ(form_.objectName(), "MyForm");
  EXPECT_EQ(form_.windowTitle(), "Additional syntax checking in AutoHotkey");
  // Checked before Resize(), which would overwrite the designed size.
  EXPECT_EQ(form_.geometry(), QRect(339, 116, 670, 516));
  // Maximized on a 1920 x 1080 screen, the controls sit as designed.
  Resize(1920, 1080);
  // font() tells the family that was asked for, not the one found, so this holds on a machine
  // without Arial.
  EXPECT_EQ(form_.font().family(), "Arial");
  EXPECT_EQ(form_.font().pixelSize(), 16);

  struct Control {
    QWidget* widget;
    const char* name;
    QRect geometry;
    QString text;
    const char* family;
    int pixelSize;
  };
  const Control controls[] = {
      {form_.bOK, "bOK", {1128, 48, 75, 25}, "OK", "Arial Narrow", 16},
      {form_.bFim, "bFim", {544, 656, 75, 25}, "End", "Arial Narrow", 16},
      {form_.bFile, "bFile", {1204, 8, 75, 25}, "Select", "Arial", 16},
      {form_.MSaida, "MSaida", {40, 80, 1182, 560}, "", "Arial", 13},
      {form_.TNome, "TNome", {176, 8, 1026, 28}, "", "Arial Narrow", 16},
      {form_.LNome, "LNome", {40, 13, 116, 20}, "AutoHotkey Source", "Arial Narrow", 16},
  };
  for (const Control& c : controls) {
    EXPECT_EQ(c.widget->objectName(), c.name);
    EXPECT_EQ(c.widget->geometry(), c.geometry) << c.name;
    EXPECT_EQ(c.widget->font().family(), c.family) << c.name;
    EXPECT_EQ(c.widget->font().pixelSize(), c.pixelSize) << c.name;
    EXPECT_FALSE(c.widget->font().fixedPitch()) << c.name;
    // QWidget has no text of its own, so each cast tries one class; a cast to the wrong class
    // gives null and leaves the text as it was.
    QString text;
    if (auto* b = qobject_cast<QPushButton*>(c.widget)) text = b->text();
    if (auto* l = qobject_cast<QLabel*>(c.widget)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(c.widget)) text = e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(c.widget)) text = m->toPlainText();
    EXPECT_EQ(text, c.text) << c.name;
  }
  EXPECT_EQ(form_.OpenFile->objectName(), "OpenFile");

  EXPECT_TRUE(form_.MSaida->isReadOnly());
  EXPECT_TRUE(form_.MSaida->textInteractionFlags() & Qt::TextSelectableByMouse);
  // Qt's setReadOnly(true) by itself leaves selection by mouse, so the keyboard flag has to be set
  // as well.
  EXPECT_TRUE(form_.MSaida->textInteractionFlags() & Qt::TextSelectableByKeyboard);
  EXPECT_EQ(form_.MSaida->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(form_.MSaida->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form_.MSaida->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(form_.tabWidth(), 4);
}

// Smaller client areas, in Qt's own pixels: 1920 x 1080 at 150 % and 175 %
// above a taskbar, the restored window, and smaller than the window goes.
// Every control stays whole and apart, and the label's text fits its box.
TEST_F(MyFormTest, LayoutFollowsASmallerWindow) {
  // The widths follow from the scaling: 1920 / 1.5 = 1280 and 1920 / 1.75 = 1097, rounded down.
  const QSize sizes[] = {{1280, 680}, {1097, 583}, {670, 516}, {100, 100}};
  for (const QSize& size : sizes) {
    Resize(size.width(), size.height());
    const QRect client = form_.rect();
    // The window may refuse to shrink as far as asked: for 100 x 100 any width from 100 up passes,
    // and the controls are then held against the size it really took.
    EXPECT_GE(client.width(), std::min(size.width(), 670));
    const QWidget* controls[] = {form_.bOK, form_.bFim, form_.bFile, form_.MSaida, form_.TNome, form_.LNome};
    for (const QWidget* c : controls) {
      EXPECT_TRUE(client.contains(c->geometry())) << qPrintable(c->objectName()) << " in " << size.width();
      for (const QWidget* other : controls) {
        if (other != c) {
          EXPECT_FALSE(c->geometry().intersects(other->geometry()))
              << qPrintable(c->objectName()) << " and " << qPrintable(other->objectName());
        }
      }
    }
    // The designed distance, kept at each size: the report ends at 40 + 1182 - 1 = 1221 and OK at
    // 1128 + 75 - 1 = 1202, which leaves 19.
    EXPECT_EQ(form_.MSaida->geometry().right() - form_.bOK->geometry().right(), 19);
  }
}

// Whatever font stands in for Arial Narrow, the label shows its whole text
// on one line: 116 pixels wide when that is enough, wider when not, and
// never up to the path field. The fonts-only-DejaVu test runs this again.
TEST_F(MyFormTest, TheLabelsTextFitsItsBox) {
  Resize(1920, 1080);
  const QLabel* label = form_.LNome;
  EXPECT_FALSE(label->wordWrap());
  EXPECT_LE(label->sizeHint().width(), label->width());
  EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
  // A hint of 100 pixels keeps the box at 116, one of 130 widens it to 130. With the path field at
  // 176 and the label at 40, the box can grow to 136 before the next check fails.
  EXPECT_EQ(label->width(), std::max(116, label->sizeHint().width()));
  EXPECT_LT(label->geometry().right(), form_.TNome->geometry().left());
  EXPECT_EQ(label->geometry().topLeft(), QPoint(40, 13));
  EXPECT_LE(QFontMetrics(label->font()).height(), label->height());
  // QFontInfo names the font really drawn, where font().family() would repeat the one requested.
  const QString family = QFontInfo(label->font()).family();
  std::printf("the label is drawn in %s, %d px, in a box %d px wide\n", qPrintable(family),
              label->font().pixelSize(), label->width());
  if (qEnvironmentVariableIsSet("AHK_EXPECT_NO_LIBERATION")) {
    EXPECT_FALSE(family.startsWith("Liberation"));
  }
}

TEST_F(MyFormTest, TabMovesThroughTheFieldTheButtonsAndTheReport) {
  QList<QWidget*> order;
  QWidget* w = form_.TNome;
  // The chain is a ring that also holds widgets Tab skips, hence the filter on the policy. The
  // test stands at the end because the walk starts on the widget that stops it.
  do {
    if (w->focusPolicy() & Qt::TabFocus) order << w;
    w = w->nextInFocusChain();
  } while (w != form_.TNome);
  EXPECT_EQ(order, (QList<QWidget*>{form_.TNome, form_.bFile, form_.bOK, form_.bFim, form_.MSaida}));
}

// Enter in the path field checks as OK does; in the report it does nothing.
TEST_F(MyFormTest, EnterInThePathFieldChecks) {
  const auto enter = [](QWidget* widget) {
    // sendEvent() delivers at once and to this widget, so neither focus nor a visible window is
    // needed, and the event can live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  };
  form_.TNome->setText(Write("sample.ahk", "x = 1\n"));
  enter(form_.TNome);
  const QString report = form_.MSaida->toPlainText();
  EXPECT_TRUE(report.startsWith("Line 1: \"=\" usage as assignment")) << qPrintable(report);
  // With the path empty, a check started by Enter in the report would leave a message; the same
  // key in the path field then does leave one.
  form_.TNome->clear();
  enter(form_.MSaida);
  EXPECT_EQ(form_.MSaida->toPlainText(), report);
  EXPECT_TRUE(messages_.isEmpty());
  enter(form_.TNome);
  EXPECT_EQ(messages_, QStringList{"File name is empty"});
}

// A script dropped from a file manager, on the window or on the path field,
// is checked as if typed and OK pressed; dropped text stays text.
TEST_F(MyFormTest, ADroppedScriptIsChecked) {
  const QString script = Write("dropped caf\xc3\xa9.ahk", "x = 1\n");
  // Plays the whole gesture, enter and then drop, and tells whether both were accepted. The events
  // keep a pointer to the data, so it must outlive the call.
  const auto drop = [&](QWidget* on, QMimeData& data) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &dropped);
    QApplication::processEvents();
    return enter.isAccepted() && dropped.isAccepted();
  };
  for (QWidget* on : {static_cast<QWidget*>(&form_), static_cast<QWidget*>(form_.TNome)}) {
    // Emptied each round, so that the second target cannot pass on what the first one left.
    form_.TNome->clear();
    form_.MSaida->clear();
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(script)});
    EXPECT_TRUE(drop(on, file));
    EXPECT_EQ(form_.TNome->text(), QDir::toNativeSeparators(script));
    EXPECT_EQ(Shown(),
              "Line 1: \"=\" usage as assignment   ==> x = 1\n\nFound 1 error(s)\nSuccessful check at #.# seconds");
  }
  EXPECT_TRUE(form_.acceptDrops());
  QMimeData text;
  text.setText("words");
  EXPECT_FALSE(drop(&form_, text));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(MyFormTest, OkShowsTheReport) {
  const QString clean = Write("clean.ahk", "if (a)\n{\n    x := 1\n}\n");
  EXPECT_EQ(Check(clean), "Well Done! No Errors Found.\nSuccessful check at #.# seconds");

  const QString three = Write("three.ahk", "x = 1\nif x\nLoop, 2\n");
  EXPECT_EQ(Check(three),
            "Line 1: \"=\" usage as assignment   ==> x = 1\n"
            "Line 2: \"IF\" should be followed by \"(\"   ==> if x\n"
            "Line 3: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit   ==> Loop, 2\n"
            "\n"
            "Found 3 error(s)\n"
            "Successful check at #.# seconds");
  EXPECT_TRUE(messages_.isEmpty());

  // The window's tab width reaches the check.
  const QString tabs = Write("tabs.ahk", "while (a)\n\tx := 1\n    y := 2\n");
  EXPECT_TRUE(Check(tabs).startsWith("Line 3: \"WHILE\""));
  form_.setTabWidth(2);
  EXPECT_TRUE(Check(tabs).startsWith("Well Done!"));
}

// Notepad's "Unicode" in either byte order reads as the same script saved
// as UTF-8 with a byte order mark.
TEST_F(MyFormTest, Utf16ScriptsAreCheckedAsTheirUtf8) {
  const std::string sample = SourceText("examples/sample.ahk") + "x = caf\xC3\xA9\n";
  const QString utf8 = Check(Write("utf8.ahk", "\xEF\xBB\xBF" + sample));
  // The UTF-8 report is pinned down first: comparing the three with each other would also pass if
  // all were wrong alike.
  EXPECT_TRUE(utf8.contains("\nFound 7 error(s)\n")) << qPrintable(utf8);
  EXPECT_TRUE(utf8.contains(QString::fromUtf8("Line 16: \"=\" usage as assignment   ==> x = caf\xC3\xA9\n")));
  EXPECT_EQ(Check(Write("le.ahk", Utf16File(sample, true))), utf8);
  EXPECT_EQ(Check(Write("be.ahk", Utf16File(sample, false))), utf8);
}

TEST_F(MyFormTest, TimingLineUsesTheLocalesSeparator) {
  const QString path = Write("clean.ahk", "x := 1\n");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString report = Check(path);
  // The default locale belongs to the whole process; left German, it would put a comma into the
  // timing line of later tests.
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(report.endsWith("Successful check at #,# seconds")) << report.toStdString();
}

TEST_F(MyFormTest, ReportLinesReadInTheScriptsEncoding) {
  const QString utf8 = Write("utf8.ahk", "x = caf\xc3\xa9\n");
  EXPECT_TRUE(Check(utf8).startsWith(QString::fromUtf8("Line 1: \"=\" usage as assignment   ==> x = caf\xc3\xa9\n")));
  // A lone E9 byte is not valid UTF-8, so the script is read as ANSI, where E9 is é and 80 is the
  // euro sign.
  const QString ansi = Write("ansi.ahk", "x = caf\xe9 \x80\n");
  EXPECT_TRUE(Check(ansi).startsWith(QString::fromUtf8("Line 1: \"=\" usage as assignment   ==> x = caf\xc3\xa9 \xe2\x82\xac\n")));
  // 199 ASCII bytes, then é é: the 200-byte cut falls inside the first é.
  const QString cut = Write("cut.ahk", "x = " + std::string(195, 'a') + "\xc3\xa9\xc3\xa9\n");
  const QString firstLine = Check(cut).split('\n').front();
  EXPECT_EQ(firstLine, QString::fromUtf8(("Line 1: \"=\" usage as assignment   ==> x = " +
                                          std::string(195, 'a')).c_str()));
}

TEST_F(MyFormTest, PathProblemsAreToldAndLeaveTheReport) {
  fs::create_directory(dir_ / "folder");
  const QString folder = QString::fromStdString((dir_ / "folder").string());
  form_.MSaida->setPlainText("earlier report");
  // A folder gets the same message as a missing file, though it exists: a script must be a regular
  // file.
  const std::pair<QString, QString> cases[] = {
      {"", "File name is empty"},
      {folder, "File " + folder + " does not exist"},
      {folder + "/none.ahk", "File " + folder + "/none.ahk does not exist"},
  };
  for (const auto& [path, message] : cases) {
    messages_.clear();
    EXPECT_EQ(Check(path), "earlier report");
    EXPECT_EQ(messages_, QStringList{message});
  }
}

// Files that open but fail on the second read.
class FailingFiles : public ScriptFiles {
 public:
  class Source : public ByteSource {
   public:
    // The first call hands over one whole script line, the second throws, so the error strikes
    // after some text has arrived.
    std::size_t Read(char* buffer, std::size_t size) override {
      if (given_) throw std::system_error(EIO, std::generic_category());
      given_ = true;
      const std::string bytes = "x = 1\n";
      std::copy_n(bytes.data(), std::min(size, bytes.size()), buffer);
      return std::min(size, bytes.size());
    }
    bool given_ = false;
  };
  // Says yes to any path, so that the check gets past its test for existence and reaches Open().
  bool IsRegularFile(const std::string&) override { return true; }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    if (path == "locked.ahk") return nullptr;
    return std::make_unique<Source>();
  }
};

TEST_F(MyFormTest, OpenAndReadErrorsAreTold) {
  FailingFiles files;
  form_.files = &files;
  form_.MSaida->setPlainText("earlier report");
  EXPECT_EQ(Check("locked.ahk"), "earlier report");
  EXPECT_EQ(messages_, QStringList{"Could not open the file locked.ahk"});

  messages_.clear();
  // What was read before the error is still checked and replaces the earlier report, but without
  // the count and the timing line.
  EXPECT_EQ(Check("disk.ahk"), "Line 1: \"=\" usage as assignment   ==> x = 1");
  EXPECT_EQ(messages_, QStringList{"Could not read the file disk.ahk: Input/output error"});
}

TEST_F(MyFormTest, SelectFillsThePathFieldOnlyWhenConfirmed) {
  const QString chosen = Write("chosen.ahk", "x := 1\n");
  QStringList filters;
  QStringList preselected;
  bool confirm = true;
  // Stands in for running the modal dialog: it notes how the form set the dialog up, and its
  // result says whether the user confirmed.
  form_.runOpenFile = [&](QFileDialog& dialog) {
    filters = dialog.nameFilters();
    preselected = dialog.selectedFiles();
    if (confirm) dialog.selectFile(chosen);
    return confirm;
  };

  form_.TNome->setText("typed by hand");
  form_.bFile->click();
  EXPECT_EQ(filters, QStringList{"All files (*.ahk)"});
  EXPECT_EQ(form_.TNome->text(), chosen);
  EXPECT_EQ(form_.MSaida->toPlainText(), "");  // no check until OK

  form_.bFile->click();
  EXPECT_EQ(preselected, QStringList{chosen});

  confirm = false;
  form_.TNome->setText("");
  form_.bFile->click();
  EXPECT_EQ(form_.TNome->text(), "");
}

TEST_F(MyFormTest, EndAndClosingStopTheProgram) {
  // Queued, so that the click comes once exec() is running; a quit before that would have no
  // effect and the loop would not end.
  QTimer::singleShot(0, form_.bFim, &QPushButton::click);
  EXPECT_EQ(QApplication::exec(), 0);

  // Qt quits when the last visible window closes, so the form has to be on screen first.
  form_.show();
  QTimer::singleShot(0, &form_, &QWidget::close);
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(MyFormTest, SettingsFillThePathAndTheTabWidth) {
  const QString script = Write("saved.ahk", "x := 1\n");
  const QString folder = QString::fromStdString(dir_.string());
  struct Case {
    std::string settings;
    QString path;
    std::int32_t tabWidth;
  };
  // The first line is the path, the second the tab width. No second line keeps 4, an empty one
  // gives 0, "8 columns" gives 8 and "$10" is hexadecimal, 16. A folder is taken as a path; a path
  // that does not exist leaves the field empty.
  const Case cases[] = {
      {script.toStdString(), script, 4},
      {script.toStdString() + "\n8 columns\n", script, 8},
      {script.toStdString() + "\n\n", script, 0},
      {folder.toStdString() + "\n$10", folder, 16},
      {folder.toStdString() + "/missing.ahk\n2", "", 2},
  };
  for (const Case& c : cases) {
    TMyForm form;
    const QString ini = Write("ahk-pitfalls.INI", c.settings);
    ApplySettings(form, ini.toStdString());
    EXPECT_EQ(form.TNome->text(), c.path) << c.settings;
    EXPECT_EQ(form.tabWidth(), c.tabWidth) << c.settings;
  }
  TMyForm none;
  ApplySettings(none, (dir_ / "absent.INI").string());
  EXPECT_EQ(none.TNome->text(), "");
  EXPECT_EQ(none.tabWidth(), 4);

  // A path the window is started with comes first, as given.
  const QString ini = Write("ahk-pitfalls.INI", script.toStdString() + "\n8\n");
  // Unlike a saved path, a given one is kept even when nothing exists there; the tab width still
  // comes from the settings.
  for (const std::string& given : {folder.toStdString(), std::string("not there.ahk")}) {
    TMyForm form;
    ApplySettings(form, ini.toStdString(), given);
    EXPECT_EQ(form.TNome->text().toStdString(), given);
    EXPECT_EQ(form.tabWidth(), 8);
  }
}

// Started with a script, the window shows its report at once; started
// without one, it waits for OK.
TEST_F(MyFormTest, StartedWithAScriptTheWindowChecksIt) {
  // The two scripts differ in their text, so the report shows which one was checked.
  const QString ini = Write("ahk-pitfalls.INI", Write("saved.ahk", "y = 2\n").toStdString() + "\n");
  const std::string given = Write("given.ahk", "x = 1\n").toStdString();
  TMyForm started;
  StartForm(started, ini.toStdString(), given);
  EXPECT_TRUE(started.isMaximized());
  EXPECT_EQ(WithoutTime(started.MSaida->toPlainText().toStdString()),
            "Line 1: \"=\" usage as assignment   ==> x = 1\n\nFound 1 error(s)\nSuccessful check at #.# seconds");
  TMyForm waiting;
  StartForm(waiting, ini.toStdString(), std::nullopt);
  EXPECT_TRUE(waiting.TNome->text().endsWith("saved.ahk"));
  EXPECT_EQ(waiting.MSaida->toPlainText(), "");
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the QApplication, which picks its platform when constructed. A value already set
  // wins, so the tests can also run on a real screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
