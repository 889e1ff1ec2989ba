// ahk-pitfalls-cli: the window's check for editors and CI.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "output_formats.h"
#include "run_check.h"
#include "script_paths.h"

namespace {

class StderrMessages : public CheckMessages {
 public:
  void ShowMessage(const std::string& text) override {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
};

// The file system, with "-" naming standard input.
class FilesOrStdin : public ScriptFiles {
 public:
  bool IsRegularFile(const std::string& path) override {
    return path == "-" || SystemFiles().IsRegularFile(path);
  }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    if (path == "-") return std::make_unique<FdSource>(0, false);
    return SystemFiles().Open(path);
  }
};

int UsageError(const QString& text) {
  std::fprintf(stderr, "ahk-pitfalls-cli: %s\nTry 'ahk-pitfalls-cli --help'.\n",
               text.toLocal8Bit().constData());
  return 2;
}

// The positional arguments as the bytes they were given in: decoding argv
// into strings loses bytes that are not UTF-8, and a path must keep them.
std::vector<std::string> RawPositionals(const QStringList& positionals, int argc, char** argv) {
  std::vector<std::string> raw;
  int next = 1;
  for (const QString& p : positionals) {
    int i = next;
    while (i < argc && QString::fromLocal8Bit(argv[i]) != p) ++i;
    if (i < argc) {
      raw.emplace_back(argv[i]);
      next = i + 1;
    } else {
      raw.push_back(p.toLocal8Bit().toStdString());
    }
  }
  return raw;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("ahk-pitfalls-cli");
  QCoreApplication::setApplicationVersion(AHK_VERSION);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Checks AutoHotkey scripts for six pitfalls of the language.\n"
      "Exit status: 0 nothing found, 1 something found, 2 a script could not be\n"
      "checked or the arguments are wrong.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption format("format", "Output format: report (default), gcc or json.",
                                  "FORMAT", "report");
  const QCommandLineOption tabWidth("tab-width", "Columns one tab counts for (default 4).", "N",
                                    "4");
  const QCommandLineOption disable("disable", "Comma-separated rule numbers not to report.",
                                   "LIST");
  parser.addOptions({format, tabWidth, disable});
  parser.addPositionalArgument("PATH", "A script, a directory of .ahk scripts, or - for standard input.",
                               "PATH...");

  if (!parser.parse(QCoreApplication::arguments())) return UsageError(parser.errorText());
  if (parser.isSet(help)) parser.showHelp(0);
  if (parser.isSet(version)) parser.showVersion();

  std::unique_ptr<Output> output;
  const QString formatName = parser.value(format);
  if (formatName == "report") output = std::make_unique<ReportOutput>(stdout);
  else if (formatName == "gcc") output = std::make_unique<GccOutput>(stdout);
  else if (formatName == "json") output = std::make_unique<JsonOutput>(stdout);
  else return UsageError("unknown format '" + formatName + "'; use report, gcc or json");

  bool ok = false;
  const int width = parser.value(tabWidth).toInt(&ok);
  if (!ok) return UsageError("--tab-width takes a whole number");

  RuleSet rules = kAllRules;
  for (const QString& item : parser.values(disable).join(',').split(',', Qt::SkipEmptyParts)) {
    const int rule = item.trimmed().toInt(&ok);
    if (!ok || rule < 1 || rule > 6) return UsageError("--disable takes rule numbers from 1 to 6");
    rules &= ~(1u << (rule - 1));
  }

  if (parser.positionalArguments().isEmpty()) return UsageError("no PATH given");
  std::vector<std::string> walkErrors;
  const std::vector<std::string> scripts =
      ExpandScriptPaths(RawPositionals(parser.positionalArguments(), argc, argv), walkErrors);

  // Large writes: a report can have millions of lines.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  StderrMessages messages;
  FilesOrStdin files;
  bool anyFound = false;
  bool anyFailed = !walkErrors.empty();
  for (const std::string& error : walkErrors) messages.ShowMessage(error);

  output->BeginAll();
  for (const std::string& script : scripts) {
    output->BeginScript(script, scripts.size() > 1);
    switch (RunCheck(script, *output, width, messages, files, rules)) {
      case CheckOutcome::Clean: break;
      case CheckOutcome::Findings: anyFound = true; break;
      default: anyFailed = true; break;
    }
  }
  output->EndAll();
  std::fflush(stdout);
  if (std::ferror(stdout)) return 2;
  return anyFailed ? 2 : anyFound ? 1 : 0;
}
