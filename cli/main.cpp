// ahk-pitfalls-cli: the window's check for editors and CI.
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "arguments.h"
#include "baseline.h"
#include "lsp_server.h"
#include "format_table.h"
#include "parallel_check.h"
#include "platform.h"
#include "glob.h"
#include "line_scan.h"
#include "project_lookup.h"
#include "run_check.h"
#include "script_head.h"
#include "script_paths.h"

#ifdef _WIN32
#include "win32_text.h"
#endif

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
    if (path == "-") return OpenStandardInput();
    return SystemFiles().Open(path);
  }
};

int UsageError(const std::string& text) {
  std::fprintf(stderr, "ahk-pitfalls-cli: %s\nTry 'ahk-pitfalls-cli --help'.\n", text.c_str());
  return 2;
}

// `args` holds the program's name and then its arguments, as UTF-8 on
// Windows and as the bytes given elsewhere.
int RunCli(std::vector<std::string> args) {
  if (args.empty()) args.push_back("ahk-pitfalls-cli");  // started without even a name
  UseBinaryStandardStreams();
  CliOptions options;
  const std::string error =
      ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), options);
  if (!error.empty()) return UsageError(error);
  if (options.help) {
    std::fputs(HelpText(args[0]).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("ahk-pitfalls-cli " AHK_VERSION "\n" AHK_COPYRIGHT "\n", stdout);
    return 0;
  }
  if (options.lsp) {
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

  const std::unique_ptr<Output> output = FindOutputFormat(options.format)->make(stdout);

  // Large writes: a report can have millions of lines.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  StderrMessages messages;
  FilesOrStdin files;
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
    }
  }
  // The settings file that applies to each script, read before anything is
  // checked; so are the baselines they name.
  ProjectLookup lookup(files);
  if (!options.noConfig && !options.config.empty()) {
    if (const std::string error = lookup.UseOnly(options.config); !error.empty()) {
      messages.ShowMessage(error);
      return 2;
    }
  }
  std::mutex baselinesMutex;
  std::map<std::string, std::unique_ptr<Baseline>> baselines;  // those settings files name
  std::vector<std::string> baselineErrors;
  struct ScriptSettings {
    CheckSettings check;
    AcceptedFindings* baseline;
  };
  // The baseline a settings file names, read the first time.
  const auto baselineOf = [&](const ProjectLookup::Found& found) -> AcceptedFindings* {
    if (baseline || found.settings->baseline.empty()) return baseline.get();
    const std::string& named = found.settings->baseline;
    const bool absolute = IsPathSeparator(named[0]) || (named.size() > 1 && named[1] == ':');
    const std::string file = absolute ? named : JoinPath(found.folder, named);
    std::lock_guard<std::mutex> lock(baselinesMutex);
    std::unique_ptr<Baseline>& known = baselines[file];
    if (!known) {
      known = std::make_unique<Baseline>(file);
      if (const std::string error = known->Read(); !error.empty())
        baselineErrors.push_back("ahk-pitfalls-cli: cannot read the baseline " + file + " (named in " +
                                 found.file + "): " + error);
    }
    return known.get();
  };
  const auto settingsOf = [&](const std::string& path) -> ScriptSettings {
    if (options.noConfig) return {options.check, baseline.get()};
    const ProjectLookup::Found found = lookup.For(path);
    if (!found.settings) return {options.check, baseline.get()};
    return {SettingsFor(*found.settings, found.relative, options.check, options.given), baselineOf(found)};
  };
  // What a walk meets is looked up here, before any check: its settings
  // file, and the baseline that names, are read now.
  const auto excluded = [&](const std::string& path) {
    if (options.noConfig) return false;
    const ProjectLookup::Found found = lookup.For(path);
    if (!found.settings) return false;
    baselineOf(found);
    return IsExcluded(*found.settings, found.relative);
  };

  const std::string decimalSeparator = UserDecimalSeparator();
  bool anyFound = false;
  std::vector<std::string> walkErrors;
  std::vector<std::string> noScripts;  // directories that hold none

  // A script found by a walk that declares AutoHotkey v2 is left alone:
  // the pitfalls are those of v1. One named on the command line is checked.
  std::atomic<long> skipped{0};
  const CheckOne check = [&](const std::string& script, bool walked, ScriptSink& sink) {
    const ScriptSettings settings = settingsOf(script);
    if (!walked || settings.check.includeV2)
      return RunCheck(script, sink, settings.check.tabWidth, decimalSeparator, sink, files,
                      settings.check.rules, !options.noIgnore, settings.baseline, options.reportUnusedIgnores);
    ScriptHead head = ReadScriptHead(script, files);
    if (head.declaresV2) {
      sink.Skipped();
      ++skipped;
      return CheckOutcome::Clean;
    }
    OpenedOnce once(files, script, std::move(head.again));
    return RunCheck(script, sink, settings.check.tabWidth, decimalSeparator, sink, once,
                    settings.check.rules, !options.noIgnore, settings.baseline, options.reportUnusedIgnores);
  };
  const FindScripts find = [&](const std::function<void(std::string, bool)>& add) {
    WalkScriptPaths(
        options.paths, walkErrors,
        [&](std::string path, bool walked) {
          if (!walked) settingsOf(path);  // as `excluded` does for the walked
          add(std::move(path), walked);
        },
        &noScripts, excluded,
        [&](const std::string& dir, const std::vector<DirEntry>& entries) {
          if (options.noConfig || !options.config.empty()) return;
          bool holds = false;
          for (const DirEntry& entry : entries)
            holds = holds || (!entry.isDirectory && !entry.isLinkToDirectory &&
                              (kPathsIgnoreCase ? UpperAscii(entry.name) == UpperAscii(kProjectSettingsName)
                                                : entry.name == kProjectSettingsName));
          lookup.Listed(dir, holds);
        });
  };
  // A wrong settings file or baseline stops all before anything is written;
  // what the walk could not read is told first.
  bool badSettings = false;
  const auto start = [&] {
    std::vector<std::string> errors = lookup.Errors();
    errors.insert(errors.end(), baselineErrors.begin(), baselineErrors.end());
    for (const std::string& error : errors) messages.ShowMessage(error);
    if (!errors.empty()) {
      badSettings = true;
      return false;
    }
    for (const std::string& walkError : walkErrors) messages.ShowMessage(walkError);
    output->BeginAll();
    return true;
  };
  bool anyFailed = false;
  // One script named alone is checked in this thread.
  const bool one = options.paths.size() == 1 &&
                   (options.paths[0] == "-" || !IsDirectory(options.paths[0]));
  const int jobs = one ? 1 : options.jobs;
  for (const CheckOutcome outcome : CheckAll(find, start, jobs, *output, messages, check)) {
    switch (outcome) {
      case CheckOutcome::Clean: break;
      case CheckOutcome::Findings: anyFound = true; break;
      default: anyFailed = true; break;
    }
  }
  if (badSettings) return 2;
  anyFailed = anyFailed || !walkErrors.empty();
  output->allChecked = !anyFailed;
  output->EndAll();
  std::fflush(stdout);
  if (skipped > 0) {
    messages.ShowMessage("ahk-pitfalls-cli: skipped " + std::to_string(skipped.load()) +
                         " scripts that declare AutoHotkey v2 (--include-v2 checks them)");
  }
  if (baseline && baseline->recording) {
    if (const std::string error = baseline->Write(); !error.empty()) {
      messages.ShowMessage("ahk-pitfalls-cli: cannot write the baseline " + options.writeBaseline + ": " + error);
      anyFailed = true;
    }
  }
  for (const std::string& dir : noScripts)
    messages.ShowMessage("ahk-pitfalls-cli: no scripts found in " + dir);
  if (std::ferror(stdout)) return 2;
  return anyFailed ? 2 : anyFound ? 1 : 0;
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
