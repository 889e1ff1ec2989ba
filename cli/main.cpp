// ahk-pitfalls-cli: the window's check for editors and CI.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "baseline.h"
#include "display_text.h"
#include "fix_scripts.h"
#include "format_table.h"
#include "lsp_server.h"
#include "parallel_check.h"
#include "platform.h"
#include "project_checks.h"
#include "script_check.h"
#include "script_paths.h"
#include "v2_includes.h"

#ifdef _WIN32
#include "win32_text.h"
#endif

namespace {

// Messages name paths and quote comments: no control character goes raw,
// and on a terminal they are decoded for display, as the findings are.
class StderrMessages : public CheckMessages {
 public:
  void ShowMessage(const std::string& text) override {
    std::fflush(stdout);
    const std::string shown = terminal_ ? TerminalText(text) : ControlsEscaped(text);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }

 private:
  const bool terminal_ = IsTerminal(stderr);
};

// The file system, with "-" naming standard input; with --stdin-filename,
// its name stands for the bytes read from standard input instead.
class FilesOrStdin : public ScriptFiles {
 public:
  bool IsRegularFile(const std::string& path) override {
    return path == "-" || (standsForStdin_ && path == stdinName_) || SystemFiles().IsRegularFile(path);
  }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    if (standsForStdin_ && path == stdinName_) return std::make_unique<MemorySource>(stdinBytes_);
    if (path == "-") return OpenStandardInput();
    return SystemFiles().Open(path);
  }
  // The walk's look at a script's head tells its identity from the open,
  // with no look at the path after it.
  std::unique_ptr<ByteSource> OpenWithIdentity(const std::string& path,
                                               std::optional<FileIdentity>& identity) override {
    if (path == "-" || (standsForStdin_ && path == stdinName_)) {
      identity.reset();
      return Open(path);
    }
    return SystemFiles().OpenWithIdentity(path, identity);
  }
  void StandForStdin(const std::string& name, std::string bytes) {
    standsForStdin_ = true;
    stdinName_ = name;
    stdinBytes_ = std::move(bytes);
  }

 private:
  bool standsForStdin_ = false;
  std::string stdinName_, stdinBytes_;
};

int UsageError(const std::string& text) {
  std::fprintf(stderr, "ahk-pitfalls-cli: %s\nTry 'ahk-pitfalls-cli --help'.\n", text.c_str());
  return 2;
}

// --lsp: the language server over standard input and output.
int ServeLsp() {
  const std::unique_ptr<ByteSource> in = OpenStandardInput();
  LspServer server(
      *in,
      [](std::string_view bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
      },
      StandardInputWaiting);
  return server.Run();
}

// What a run of checks, fixes or a diff shares, made once from the options.
struct Run {
  const CliOptions& options;
  std::FILE* out;             // where the format's output goes
  std::string outName;        // its name in messages
  Output& output;
  CheckMessages& messages;
  FilesOrStdin& files;
  Baseline* baseline;         // --baseline's or --write-baseline's, if given
  ProjectChecks& project;
  std::vector<std::string> walkErrors = {};
  std::vector<std::string> noScripts = {};  // directories that hold none
  std::atomic<long> skipped{0}, skippedIncluded{0};  // v2 scripts, and what they include
  // For the closing line: the scripts checked, those with a finding
  // reported and how many, and those that could not be checked.
  std::atomic<long> checked{0}, withFindings{0}, unchecked{0};
  std::atomic<std::int64_t> findings{0};
  bool badSettings = false;
};

// Checks one script of the run into its sink.
CheckOutcome CheckForRun(Run& run, const ScriptToCheck& script, ScriptSink& sink) {
  const auto start = std::chrono::steady_clock::now();
  const ScriptResult result = CheckOneScript({script.path}, script.plan, sink, run.files);
  for (const CommentWarning& warning : result.warnings)
    sink.ShowMessage(script.path + ":" + std::to_string(warning.line) + ": " + warning.text);
  if (!result.reason.empty())
    sink.ShowMessage("ahk-pitfalls-cli: " + script.path + ": not checked: " + result.reason);
  else if (!result.message.empty())
    sink.ShowMessage(result.message);
  if (result.outcome == CheckOutcome::Message || result.outcome == CheckOutcome::ReadError) ++run.unchecked;
  if (result.skipped == ScriptResult::Skipped::DeclaresV2 || result.skipped == ScriptResult::Skipped::IncludedByV2) {
    const bool included = result.skipped == ScriptResult::Skipped::IncludedByV2;
    sink.Skipped(included);
    ++(included ? run.skippedIncluded : run.skipped);
  } else if (result.skipped == ScriptResult::Skipped::No &&
             (result.outcome == CheckOutcome::Clean || result.outcome == CheckOutcome::Findings)) {
    ++run.checked;
    if (result.reported > 0) ++run.withFindings, run.findings += result.reported;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    sink.EndScript(result.reported, elapsed.count());
  }
  return result.outcome;
}

// The run's scripts, in their order, through `add`. A script's plan is
// made as the walk finds it, so that its settings file and the baseline
// that names are read before anything is checked. A walked script that
// declares AutoHotkey v2 is left alone: the pitfalls are those of v1. So is
// one that such a script includes, which is v2 code too: when v2 scripts
// may be left alone, the walk is held until every script's head told
// whether it is one. One named on the command line is checked.
void FindForRun(Run& run, const std::function<void(ScriptToCheck)>& add) {
  const CliOptions& options = run.options;
  const auto excludedFolder = [&](const std::string& dir) { return run.project.ExcludesFolder(dir); };
  const auto listed = [&](const std::string& dir, const std::vector<DirEntry>& entries) {
    run.project.Listed(dir, entries);
  };
  // A script on standard input that stands for a file is checked as a walk
  // would check that file: its excludes and v2 rule apply.
  const auto planFor = [&](const std::string& path, bool walked, bool listedRegular) {
    ScriptPlan plan = run.project.PlanFor(path, walked || path == options.stdinFilename
                                                    ? ProjectChecks::Origin::Walked
                                                    : ProjectChecks::Origin::Named);
    plan.listedRegular = listedRegular;
    return plan;
  };
  if (options.check.includeV2) {
    WalkScriptPaths(
        options.paths, run.walkErrors,
        [&](std::string path, bool walked, bool listedRegular) {
          ScriptPlan plan = planFor(path, walked, listedRegular);
          if (plan.excluded) return false;
          add({std::move(path), std::move(plan)});
          return true;
        },
        &run.noScripts, excludedFolder, listed);
    return;
  }
  // Every path found is held in its order, named ones too; only walked
  // ones may be included code. Their heads are read beside the walk, and
  // their identities come with them, so that which of a file's paths is
  // its first is told once all are in, as the walk would tell it.
  constexpr std::size_t kNotScanned = static_cast<std::size_t>(-1);
  struct Found {
    ScriptToCheck script;
    std::size_t arg;      // of options.paths
    bool walked;
    std::size_t scanned;  // its place in the scan, or kNotScanned
    std::optional<FileIdentity> identity;  // when not scanned
  };
  std::vector<Found> found;
  std::optional<V2Scan> v2Scan;  // its threads start with the first script a walk finds
  std::size_t scans = 0;
  for (std::size_t arg = 0; arg < options.paths.size(); ++arg) {
    WalkScriptPaths(
        {options.paths[arg]}, run.walkErrors,
        [&](std::string path, bool walked, bool listedRegular) {
          ScriptPlan plan = planFor(path, walked, listedRegular);
          const bool excluded = plan.excluded;
          Found one{{std::move(path), std::move(plan)}, arg, walked, kNotScanned, std::nullopt};
          if (walked && !excluded) {
            if (!v2Scan) v2Scan.emplace(run.files, options.jobs);
            v2Scan->Add(one.script.path);
            one.scanned = scans++;
          } else if (one.script.path != "-") {
            one.identity = IdentityOf(one.script.path);
          }
          found.push_back(std::move(one));
          return !excluded;
        },
        nullptr, excludedFolder, listed, /*givenOnce=*/false);
  }
  static const std::vector<std::optional<FileIdentity>> kNone;
  const std::vector<std::optional<FileIdentity>>& identities = v2Scan ? v2Scan->Identities() : kNone;
  FirstPaths first;
  std::vector<bool> given(found.size(), false), counted(scans, false);
  std::vector<bool> any(options.paths.size(), false);  // found a script, given or given already
  for (std::size_t k = 0; k < found.size(); ++k) {
    const Found& one = found[k];
    if (!first.First(one.scanned != kNotScanned ? identities[one.scanned] : one.identity)) {
      any[one.arg] = true;
      continue;
    }
    if (one.script.plan.excluded) continue;
    given[k] = any[one.arg] = true;
    if (one.scanned != kNotScanned) counted[one.scanned] = true;
  }
  const std::vector<bool> included = v2Scan ? v2Scan->Included(counted) : std::vector<bool>();
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (!given[k]) continue;
    Found& one = found[k];
    if (one.scanned != kNotScanned) one.script.plan.includedByV2 = included[one.scanned];
    add(std::move(one.script));
  }
  for (std::size_t arg = 0; arg < options.paths.size(); ++arg) {
    const std::string& path = options.paths[arg];
    if (!any[arg] && path != "-" && IsDirectory(path)) run.noScripts.push_back(path);
  }
}

// A wrong settings file or baseline stops all before anything is written:
// tells them, and whether there were none.
bool SettingsRead(Run& run) {
  std::vector<std::string> errors = run.project.SettingsErrors();
  for (const ProjectChecks::BaselineError& error : run.project.BaselineErrors())
    errors.push_back("ahk-pitfalls-cli: cannot read the baseline " + error.file + " (named in " + error.namedIn +
                     "): " + error.reason);
  for (const std::string& error : errors) run.messages.ShowMessage(error);
  run.badSettings = !errors.empty();
  return !run.badSettings;
}

// --diff, and --fix of standard input: the fixed text or the diff is the
// output, and the status says what would change or what is left.
int DiffOrFixStdin(Run& run, const FixTotals& totals) {
  for (const std::string& walkError : run.walkErrors) run.messages.ShowMessage(walkError);
  for (const std::string& dir : run.noScripts) run.messages.ShowMessage("ahk-pitfalls-cli: no scripts found in " + dir);
  if (std::fflush(run.out) != 0 || std::ferror(run.out)) {
    // The fixed script's own failure is told already.
    if (!totals.failed)
      run.messages.ShowMessage("ahk-pitfalls-cli: cannot write to " + run.outName + ": " + std::strerror(errno));
    return 2;
  }
  if (totals.failed || !run.walkErrors.empty()) return 2;
  if (run.options.exitZero) return 0;
  return run.options.diff ? (totals.fixes > 0 ? 1 : 0) : (totals.left > 0 ? 1 : 0);
}

void TellSkipped(Run& run) {
  if (run.skipped > 0) {
    const bool one = run.skipped == 1;
    run.messages.ShowMessage("ahk-pitfalls-cli: skipped " + std::to_string(run.skipped.load()) +
                             (one ? " script that declares" : " scripts that declare") +
                             " AutoHotkey v2 (--include-v2 checks " + (one ? "it)" : "them)"));
  }
  if (run.skippedIncluded > 0) {
    const bool one = run.skippedIncluded == 1;
    run.messages.ShowMessage("ahk-pitfalls-cli: skipped " + std::to_string(run.skippedIncluded.load()) +
                             (one ? " script that a v2 script includes" : " scripts that v2 scripts include") +
                             " (--include-v2 checks " + (one ? "it)" : "them)"));
  }
}

// The closing line, over all the scripts: "3 findings in 2 of 5 scripts
// checked", "no findings in 5 scripts checked", with ", 1 not checked"
// when a script could not be read.
std::string Totals(const Run& run) {
  const long checked = run.checked.load();
  std::string text = run.findings == 0
                         ? "no findings in " + Counted(checked, "script", "scripts") + " checked"
                         : Counted(run.findings, "finding", "findings") + " in " + std::to_string(run.withFindings) +
                               " of " + Counted(checked, "script", "scripts") + " checked";
  if (run.unchecked > 0) text += ", " + std::to_string(run.unchecked) + " not checked";
  return text;
}

// The check of the scripts `find` gives, in the format, and what follows
// it: what was left alone, the baseline written, the status.
using OutputFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

int CheckAndReport(Run& run, const FindScripts& find, bool fixFailed, OutputFile& outputFile) {
  const CliOptions& options = run.options;
  const auto start = [&] {
    if (!SettingsRead(run)) return false;
    for (const std::string& walkError : run.walkErrors) run.messages.ShowMessage(walkError);
    run.output.BeginAll();
    return true;
  };
  const CheckOne check = [&](const ScriptToCheck& script, ScriptSink& sink) { return CheckForRun(run, script, sink); };
  bool anyFound = false, anyFailed = false;
  // One script named alone is checked in this thread.
  const bool one = options.paths.size() == 1 && (options.paths[0] == "-" || !IsDirectory(options.paths[0]));
  for (const CheckOutcome outcome : CheckAll(find, start, one ? 1 : options.jobs, run.output, run.messages, check)) {
    switch (outcome) {
      case CheckOutcome::Clean: break;
      case CheckOutcome::Findings: anyFound = true; break;
      default: anyFailed = true; break;
    }
  }
  if (run.badSettings) return 2;
  anyFailed = anyFailed || !run.walkErrors.empty();
  run.output.allChecked = !anyFailed;
  run.output.EndAll();
  std::fflush(run.out);
  TellSkipped(run);
  // Writing the baseline was the job: its findings are no failure.
  const bool recording = run.baseline && run.baseline->recording;
  if (recording) {
    if (const std::string error = run.baseline->Write(); !error.empty()) {
      run.messages.ShowMessage("ahk-pitfalls-cli: cannot write the baseline " + options.writeBaseline + ": " + error);
      anyFailed = true;
    }
  }
  for (const std::string& dir : run.noScripts) run.messages.ShowMessage("ahk-pitfalls-cli: no scripts found in " + dir);
  if (std::fflush(run.out) != 0 || std::ferror(run.out) || (outputFile && std::fclose(outputFile.release()) != 0)) {
    run.messages.ShowMessage("ahk-pitfalls-cli: cannot write to " + run.outName + ": " + std::strerror(errno));
    return 2;
  }
  if (options.quiet < 2) run.messages.ShowMessage("ahk-pitfalls-cli: " + Totals(run));
  return anyFailed || fixFailed ? 2 : anyFound && !recording && !options.exitZero ? 1 : 0;
}

// `args` holds the program's name and then its arguments, as UTF-8 on
// Windows and as the bytes given elsewhere.
int RunCli(std::vector<std::string> args) {
  if (args.empty()) args.push_back("ahk-pitfalls-cli");  // started without even a name
  UseBinaryStandardStreams();
  CliOptions options;
  const std::string error = ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), options);
  if (!error.empty()) return UsageError(error);
  if (options.help) {
    std::fputs(HelpText(args[0]).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("ahk-pitfalls-cli " AHK_VERSION "\n" AHK_COPYRIGHT "\n", stdout);
    return 0;
  }
  if (options.lsp) return ServeLsp();
  const bool fromStdin = !options.stdinFilename.empty() ||
                         std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end();
  if (fromStdin && options.fix && options.paths.size() > 1)
    return UsageError("--fix with - takes no other PATH: the fixed script goes to standard output");

  // Large writes: a report can have millions of lines. The buffer is given,
  // as glibc takes no size without one.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  // The format's output goes to standard output or to --output-file, made
  // anew (no script: the options refuse a script's name).
  std::FILE* out = stdout;
  OutputFile outputFile(nullptr, &std::fclose);
  if (!options.outputFile.empty()) {
    outputFile.reset(OpenForWriting(options.outputFile));
    if (!outputFile) {
      std::fprintf(stderr, "ahk-pitfalls-cli: cannot write %s: %s\n", ControlsEscaped(options.outputFile).c_str(),
                   std::strerror(errno));
      return 2;
    }
    out = outputFile.get();
  }
  const std::unique_ptr<Output> output = FindOutputFormat(options.format)->make(out);
  StderrMessages messages;
  FilesOrStdin files;
  if (!options.stdinFilename.empty()) {
    try {
      files.StandForStdin(options.stdinFilename, ReadAll(*OpenStandardInput()));
    } catch (const std::exception& error) {
      messages.ShowMessage(std::string("ahk-pitfalls-cli: cannot read standard input: ") + error.what());
      return 2;
    }
  }
  // The baseline is read before anything is checked, and written after.
  std::unique_ptr<Baseline> baseline;
  if (!options.baseline.empty() || !options.writeBaseline.empty()) {
    baseline = std::make_unique<Baseline>(options.baseline.empty() ? options.writeBaseline : options.baseline);
    baseline->recording = !options.writeBaseline.empty();
    if (!baseline->recording) {
      if (const std::string error = baseline->Read(); !error.empty()) {
        messages.ShowMessage("ahk-pitfalls-cli: cannot read the baseline " + options.baseline + ": " + error);
        return 2;
      }
    } else if (const std::string error = baseline->PrepareWrite(); !error.empty()) {
      messages.ShowMessage("ahk-pitfalls-cli: cannot write the baseline " + options.writeBaseline + ": " + error);
      return 2;
    }
  }
  // The settings file that applies to each script, read before anything is
  // checked; so are the baselines they name.
  ProjectChecks::Setup setup;
  setup.options = options.check;
  setup.given = options.given;
  setup.settingsFiles = !options.noConfig;
  setup.onlySettingsFile = options.noConfig ? std::string() : options.config;
  setup.honourIgnores = !options.noIgnore;
  setup.reportUnusedIgnores = options.reportUnusedIgnores;
  setup.baseline = baseline.get();
  ProjectChecks project(setup, files);
  if (!setup.onlySettingsFile.empty()) {
    if (const std::vector<std::string> errors = project.SettingsErrors(); !errors.empty()) {
      messages.ShowMessage(errors.front());
      return 2;
    }
  }
  output->decimalSeparator = UserDecimalSeparator();
  output->terminal = IsTerminal(out);
  output->quiet = options.quiet > 0;
  Run run{options,  out,     options.outputFile.empty() ? "standard output" : options.outputFile, *output, messages,
          files,    baseline.get(), project};
  const FindScripts find = [&](const std::function<void(ScriptToCheck)>& add) { FindForRun(run, add); };
  if (!options.fix && !options.diff) return CheckAndReport(run, find, false, outputFile);

  // --fix and --diff go through the scripts first; --fix then reports what
  // is left, as a check does, of the scripts the walk found.
  std::vector<ScriptToCheck> scripts;
  find([&](ScriptToCheck script) { scripts.push_back(std::move(script)); });
  if (!SettingsRead(run)) return 2;
  // A diff is the output; a script from standard input, fixed, goes back
  // to standard output.
  const FixTotals totals =
      FixScripts(scripts, options.unsafeFixes, options.diff, options.jobs, files, messages, options.diff ? out : stdout,
                 options.stdinFilename.empty() ? "-" : options.stdinFilename);
  messages.ShowMessage("ahk-pitfalls-cli: " + FixSummary(totals, options.diff));
  if (options.diff || fromStdin) return DiffOrFixStdin(run, totals);
  const FindScripts fixed = [&](const std::function<void(ScriptToCheck)>& add) {
    for (const ScriptToCheck& script : scripts) add(script);
  };
  return CheckAndReport(run, fixed, totals.failed, outputFile);
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(Narrow(argv[i]));
  return RunCli(args);
}
#else
int main(int argc, char** argv) { return RunCli(std::vector<std::string>(argv, argv + argc)); }
#endif
