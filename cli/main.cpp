// ahk-pitfalls-cli: the window's check on the command line.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <iostream>

#include "run_check.h"

namespace {

// Prints each report line as soon as it is known.
class StdoutReport : public ReportSink {
 public:
  void Clear() override {}
  void AddLine(const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
};

class StderrMessages : public CheckMessages {
 public:
  void ShowMessage(const std::string& text) override {
    std::fflush(stdout);
    std::cerr << text << '\n';
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("ahk-pitfalls-cli");
  QCoreApplication::setApplicationVersion(AHK_VERSION);

  QCommandLineParser parser;
  parser.setApplicationDescription("Checks an AutoHotkey script for six pitfalls of the language.");
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption tabWidthOption("tab-width", "Columns one tab counts for in indentation.", "N",
                                    "4");
  parser.addOption(tabWidthOption);
  parser.addPositionalArgument("FILE", "The script to check.");
  parser.process(app);

  bool ok = false;
  const int tabWidth = parser.value(tabWidthOption).toInt(&ok);
  const QStringList files = parser.positionalArguments();
  if (!ok || files.size() != 1) {
    std::cerr << (ok ? "expected exactly one FILE" : "--tab-width takes a whole number") << "\n"
              << parser.helpText().toStdString();
    return 2;
  }

  StdoutReport report;
  StderrMessages messages;
  const CheckOutcome outcome =
      RunCheck(QFile::encodeName(files.front()).toStdString(), report, tabWidth, messages);
  std::fflush(stdout);
  switch (outcome) {
    case CheckOutcome::Clean: return 0;
    case CheckOutcome::Findings: return 1;
    default: return 2;
  }
}
