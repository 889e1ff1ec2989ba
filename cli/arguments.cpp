#include "arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <thread>

#include "format_table.h"
#include "script_paths.h"

namespace {

constexpr std::string_view kValueOptions[] = {"format", "tab-width", "disable", "select", "jobs", "baseline",
                                              "write-baseline", "config", "output-file", "stdin-filename"};
constexpr std::string_view kFlags[] = {"help", "version", "lsp", "include-v2", "no-ignore",
                                       "no-config", "report-unused-ignores", "fix",
                                       "unsafe-fixes", "diff", "exit-zero", "quiet"};
constexpr std::string_view kShortFlags = "hvq";

template <std::size_t N>
bool IsAmong(std::string_view name, const std::string_view (&names)[N]) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t start = s.find_first_not_of(kSpace);
  if (start == std::string_view::npos) return {};
  return s.substr(start, s.find_last_not_of(kSpace) - start + 1);
}

// A decimal int with an optional sign and blanks around it.
std::optional<std::int32_t> WholeNumber(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Sorts the arguments into a form with no ambiguity left for the parser:
// each option that takes a value as --name and then the value (given as
// --name=value or as the next argument, whatever that looks like), flags as
// --name. The paths go to `paths`, everything after "--" among them. Unknown
// options are collected and told together; a missing or unexpected value
// ends the reading at once.
std::string Normalise(const std::vector<std::string>& args, std::vector<std::string>& out,
                      std::vector<std::string>& paths) {
  std::vector<std::string> unknown;
  std::string dashedName;  // the first argument of unknown letters that looks like a file's name
  bool onlyPaths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPaths || a == "-" || a.empty() || a[0] != '-') {
      paths.push_back(a);
    } else if (a == "--") {
      onlyPaths = true;
    } else if (a.compare(0, 2, "--") == 0) {
      const std::size_t eq = a.find('=');
      const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      if (IsAmong(name, kValueOptions)) {
        if (eq != std::string::npos) {
          out.push_back("--" + name);
          out.push_back(a.substr(eq + 1));
        } else if (i + 1 < args.size()) {
          out.push_back("--" + name);
          out.push_back(args[++i]);
        } else {
          return "Missing value after '--" + name + "'.";
        }
      } else if (IsAmong(name, kFlags)) {
        if (eq != std::string::npos) return "Unexpected value after '--" + name + "'.";
        out.push_back("--" + name);
      } else {
        unknown.push_back(name);
      }
    } else {
      // Single-letter flags, which may be run together.
      const std::size_t before = unknown.size();
      for (char c : std::string_view(a).substr(1)) {
        if (kShortFlags.find(c) != std::string_view::npos)
          out.push_back(std::string("-") + c);
        else
          unknown.emplace_back(1, c);
      }
      if (unknown.size() > before && a.find('.') != std::string::npos && dashedName.empty()) dashedName = a;
    }
  }
  std::string text;
  if (unknown.size() == 1) text = "Unknown option '" + unknown[0] + "'.";
  if (unknown.size() > 1) {
    text = "Unknown options: ";
    for (std::size_t i = 0; i < unknown.size(); ++i) text += (i ? ", " : "") + unknown[i];
    text += ".";
  }
  // A script's name that starts with "-" reads as options.
  if (!dashedName.empty())
    text += " To name the script " + dashedName + ", write ./" + dashedName + " or put -- before it.";
  return text;
}

}  // namespace

std::string ParseArguments(const std::vector<std::string>& args, CliOptions& options) {
  std::vector<std::string> normal;
  if (std::string error = Normalise(args, normal, options.paths); !error.empty()) return error;

  CLI::App app;
  app.set_help_flag();
  std::string tabWidth = "4";
  std::string jobs;
  std::vector<std::string> disable;
  app.add_flag("-h,--help", options.help);
  app.add_flag("-v,--version", options.version);
  app.add_flag("--lsp", options.lsp);
  app.add_flag("--include-v2", options.check.includeV2);
  app.add_flag("--no-ignore", options.noIgnore);
  app.add_flag("--no-config", options.noConfig);
  app.add_flag("--report-unused-ignores", options.reportUnusedIgnores);
  app.add_flag("--fix", options.fix);
  app.add_flag("--unsafe-fixes", options.unsafeFixes);
  app.add_flag("--diff", options.diff);
  app.add_flag("--exit-zero", options.exitZero);
  app.add_flag("-q,--quiet", options.quiet);
  app.add_option("--output-file", options.outputFile)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--stdin-filename", options.stdinFilename)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // An option's value is the argument after it, whatever it looks like; a
  // repeated --format or --tab-width counts with its last value, and every
  // --disable counts.
  CLI::Option* formatOption =
      app.add_option("--format", options.format)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* tabWidthOption =
      app.add_option("--tab-width", tabWidth)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--config", options.config)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--baseline", options.baseline)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--write-baseline", options.writeBaseline)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* jobsOption =
      app.add_option("--jobs", jobs)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* disableOption = app.add_option("--disable", disable)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  std::vector<std::string> select;
  CLI::Option* selectOption = app.add_option("--select", select)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  try {
    // CLI11 takes its arguments last first.
    std::vector<std::string> reversed(normal.rbegin(), normal.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  if (options.help || options.version) return {};

  if (!FindOutputFormat(options.format))
    return "unknown format '" + options.format + "'; use " + FormatNames(false);

  const auto width = WholeNumber(tabWidth);
  if (!width) return "--tab-width takes a whole number from -2147483648 to 2147483647";
  options.check.tabWidth = *width;
  options.given = {tabWidthOption->count() > 0, disableOption->count() > 0 || selectOption->count() > 0,
                   options.check.includeV2};

  if (jobsOption->count() == 0) {
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  } else {
    const auto count = WholeNumber(jobs);
    if (!count || *count < 1) return "--jobs takes a whole number from 1 up";
    // More threads than cores only wait their turn; a few per core cover
    // the waits on the disk. The output is the same for any count.
    constexpr int kThreadsPerCore = 4;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    options.jobs = std::min(*count, cores * kThreadsPerCore);
  }

  // Each --select and --disable holds a comma-separated list; empty items
  // are skipped. As in ruff, --select names the rules to check (all when
  // not given) and --disable takes rules away from them, in whatever order.
  const auto rulesOf = [](const std::vector<std::string>& lists, const char* option, RuleSet& out) -> std::string {
    for (const std::string& list : lists) {
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item(list.data() + start, comma - start);
        start = comma + 1;
        if (item.empty()) continue;
        const int rule = RuleNamed(Trimmed(item));
        if (!rule)
          return std::string(option) + " takes rules: " + RuleNamesHelp(true) + ", not '" + std::string(item) + "'";
        out |= RuleSet{1} << (rule - 1);
      }
    }
    return {};
  };
  RuleSet selected = 0, disabled = 0;
  if (std::string error = rulesOf(select, "--select", selected); !error.empty()) return error;
  if (std::string error = rulesOf(disable, "--disable", disabled); !error.empty()) return error;
  if (selectOption->count() > 0) options.check.rules = selected;
  options.check.rules &= ~disabled;

  if (!options.baseline.empty() && !options.writeBaseline.empty())
    return "--baseline and --write-baseline do not go together";
  if (!options.config.empty() && options.noConfig) return "--config and --no-config do not go together";
  if (options.lsp && !options.paths.empty()) return "--lsp takes no PATH";
  if (options.fix && options.diff) return "--fix and --diff do not go together";
  // A diff is the output: no format of findings applies to it.
  if (options.diff && formatOption->count() > 0) return "--diff prints a unified diff, and takes no --format";
  if (options.lsp && (options.fix || options.diff)) return "--lsp takes no --fix or --diff";
  if (options.unsafeFixes && !options.fix && !options.diff) return "--unsafe-fixes goes with --fix or --diff";
  if ((options.fix || options.diff) && !options.writeBaseline.empty())
    return "--write-baseline does not go with --fix or --diff";
  if (options.lsp && !options.outputFile.empty()) return "--lsp takes no --output-file";
  if (!options.stdinFilename.empty()) {
    // Standard input is the one script, named as PATH.
    if (!options.paths.empty() && options.paths != std::vector<std::string>{"-"})
      return "--stdin-filename takes no PATH but -";
    if (options.lsp) return "--lsp takes no --stdin-filename";
    options.paths = {options.stdinFilename};
  }
  if (IsScriptName(options.outputFile)) return "--output-file names a script, which the output would take the place of";
  if (options.paths.empty() && !options.lsp) return "no PATH given";
  return {};
}

// The help counts the rules in words.
static_assert(kRuleCount == 6, "the help text says how many rules there are");

namespace {

// `text` after a help line's first `indent` columns, its words wrapped to
// lines of at most 76 columns.
std::string Wrapped(const std::string& first, const std::string& text) {
  constexpr std::size_t kWidth = 76, kIndent = 21;
  std::string out = first, word;
  std::size_t column = first.size();
  bool fresh = true;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ') {
      word += text[i];
      continue;
    }
    if (word.empty()) continue;
    if (!fresh && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(kIndent, ' ');
      column = kIndent;
      fresh = true;
    }
    if (!fresh) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    word.clear();
    fresh = false;
  }
  return out + "\n";
}

}  // namespace

namespace {

// "  1  pitfall-1      Unbraced block over two lines", a line a rule.
std::string RuleList() {
  std::string out;
  for (const Rule& rule : kRules) {
    std::string line = "  ";
    line += IsRuleNumber(rule.number) ? std::to_string(rule.number) + "  " : std::string();
    line += rule.code;
    line.resize(std::max<std::size_t>(line.size() + 1, 21), ' ');
    line += rule.name;
    if (rule.number == kUnusedIgnore) line += " (--report-unused-ignores)";
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::string HelpText(const std::string& program) {
  return "Usage: " + program +
         " [options] PATH...\n"
         "       " + program + " --lsp\n"
         "Checks AutoHotkey scripts for six pitfalls of the language.\n"
         "Exit status: 0 nothing found, 1 something found, 2 a script could not be\n"
         "checked or the arguments are wrong.\n"
         "\n"
         "Options:\n"
         "  -h, --help         Displays help on commandline options.\n"
         "  -v, --version      Displays version information.\n"
         + Wrapped("  --format <FORMAT>  ", "Output format: " + FormatNames(true) + ".") +
         "  --tab-width <N>    Columns one tab counts for in indentation (default 4);\n"
         "                     with 0 tabs count for nothing, with less than 0 each\n"
         "                     tab takes that many columns away.\n"
         "  --select <LIST>    Comma-separated rules to check, by number or code\n"
         "                     (default: all); --disable takes rules away from them.\n"
         "  --disable <LIST>   Comma-separated rules not to report, by number or code.\n"
         "  --jobs <N>         Scripts checked side by side (default: the number of\n"
         "                     cores). The output is the same for any N.\n"
         "  --include-v2       Also checks the scripts of a directory that declare\n"
         "                     AutoHotkey v2 (#Requires AutoHotkey v2), which are\n"
         "                     left alone otherwise.\n"
         "  --config <FILE>    The settings file for every script, instead of the\n"
         "                     nearest ahk-pitfalls.toml in a script's folder or\n"
         "                     above it.\n"
         "  --no-config        Reads no settings file.\n"
         "  --baseline <FILE>  Leaves out the findings that the baseline FILE holds.\n"
         "  --write-baseline <FILE>\n"
         "                     Writes every finding reported to the baseline FILE;\n"
         "                     the status is then 0 once it is written.\n"
         "  --no-ignore        Also reports what the scripts' ahk-pitfalls: ignore\n"
         "                     comments accept.\n"
         "  --report-unused-ignores\n"
         "                     Reports each ignore comment that accepts nothing, as\n"
         "                     a finding with the code unused-ignore.\n"
         "  --fix              Applies the safe fixes in place, then reports what is\n"
         "                     left; a script from standard input is written fixed\n"
         "                     to standard output.\n"
         "  --unsafe-fixes     With --fix or --diff, also the fixes that change what\n"
         "                     a script does.\n"
         "  --diff             Prints a unified diff of what --fix would do and changes\n"
         "                     nothing; the status is 1 when it would change a script.\n"
         "                     The diff is the output: it takes no --format.\n"
         "  -q, --quiet        The report format leaves out clean scripts and the\n"
         "                     summary and timing lines, for walks.\n"
         "  --exit-zero        Exits with 0 when something was found; 2 still tells\n"
         "                     that a script could not be checked.\n"
         "  --output-file <FILE>\n"
         "                     Writes the format's output to FILE instead of standard\n"
         "                     output.\n"
         "  --stdin-filename <PATH>\n"
         "                     Checks the script on standard input as the file PATH:\n"
         "                     its settings file, excludes, baseline and v2 rule,\n"
         "                     and its name in every format. With --fix, the fixed\n"
         "                     script goes to standard output.\n"
         "  --lsp              Serves the Language Server Protocol on standard input\n"
         "                     and output, for editors.\n"
         "\n"
         "Arguments:\n"
         "  PATH               A script, a directory of .ahk and .ah1 scripts, or - for\n"
         "                     standard input.\n"
         "\n"
         "Rules, named by number or code in --disable, settings files and comments:\n" +
         RuleList();
}
