#include "arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "format_table.h"
#include "script_paths.h"

namespace {

// The options, each once, in the order --help gives them: the name, the
// letter it may also be given as, what its value is called (none for a
// flag) and its help, where "{formats}" stands for the formats' names. The
// parser's names, CLI11's and --help are made from here.
struct OptionInfo {
  std::string_view name;
  char letter;
  std::string_view value;
  std::string_view help;
};
constexpr OptionInfo kOptions[] = {
    {"help", 'h', "", "Displays help on commandline options."},
    {"version", 'v', "", "Displays version information."},
    {"format", 0, "FORMAT", "Output format: {formats}."},
    {"tab-width", 0, "N",
     "Columns one tab counts for in indentation (default 4); with 0 tabs count for nothing, with less than "
     "0 each tab takes that many columns away."},
    {"select", 0, "LIST",
     "Comma-separated rules to check, by number or code (default: all); --disable takes rules away from "
     "them."},
    {"disable", 0, "LIST", "Comma-separated rules not to report, by number or code."},
    {"jobs", 0, "N", "Scripts checked side by side (default: the number of cores). The output is the same for any N."},
    {"include-v2", 0, "",
     "Also checks the scripts of a directory that declare AutoHotkey v2 (#Requires AutoHotkey v2), and "
     "those that such scripts include, which are left alone otherwise."},
    {"config", 0, "FILE",
     "The settings file for every script, instead of the nearest ahk-pitfalls.toml in a script's folder or "
     "above it."},
    {"no-config", 0, "", "Reads no settings file."},
    {"baseline", 0, "FILE", "Leaves out the findings that the baseline FILE holds."},
    {"write-baseline", 0, "FILE",
     "Writes every finding reported to the baseline FILE; the status is then 0 once it is written."},
    {"no-ignore", 0, "", "Also reports what the scripts' ahk-pitfalls: ignore comments accept."},
    {"report-unused-ignores", 0, "",
     "Reports each ignore comment that accepts nothing, as a finding with the code unused-ignore."},
    {"fix", 0, "",
     "Applies the safe fixes in place, then reports what is left; a script from standard input is written "
     "fixed to standard output."},
    {"unsafe-fixes", 0, "", "With --fix or --diff, also the fixes that change what a script does."},
    {"diff", 0, "",
     "Prints a unified diff of what --fix would do and changes nothing; the status is 1 when it would "
     "change a script. The diff is the output: it takes no --format."},
    {"quiet", 'q', "", "The report format leaves out clean scripts and the summary and timing lines, for walks. Given twice, standard error also leaves out the closing line with the totals."},
    {"exit-zero", 0, "", "Exits with 0 when something was found; 2 still tells that a script could not be checked."},
    {"output-file", 0, "FILE", "Writes the format's output to FILE instead of standard output."},
    {"stdin-filename", 0, "PATH",
     "Checks the script on standard input as the file PATH: its settings file, excludes, baseline and v2 "
     "rule, and its name in every format. With --fix, the fixed script goes to standard output."},
    {"lsp", 0, "", "Serves the Language Server Protocol on standard input and output, for editors."},
};

// The option of that name or letter, or null.
const OptionInfo* OptionNamed(std::string_view name) {
  for (const OptionInfo& o : kOptions)
    if (o.name == name) return &o;
  return nullptr;
}
const OptionInfo* OptionLettered(char letter) {
  for (const OptionInfo& o : kOptions)
    if (o.letter && o.letter == letter) return &o;
  return nullptr;
}

// How CLI11 names an option of the table: "-q,--quiet".
std::string Cli11Name(std::string_view name) {
  const OptionInfo* o = OptionNamed(name);
  if (!o) throw std::logic_error("no option " + std::string(name));
  return (o->letter ? std::string("-") + o->letter + "," : std::string()) + "--" + std::string(name);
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
      const OptionInfo* option = OptionNamed(name);
      if (option && !option->value.empty()) {
        if (eq != std::string::npos) {
          out.push_back("--" + name);
          out.push_back(a.substr(eq + 1));
        } else if (i + 1 < args.size()) {
          out.push_back("--" + name);
          out.push_back(args[++i]);
        } else {
          return "Missing value after '--" + name + "'.";
        }
      } else if (option) {
        if (eq != std::string::npos) return "Unexpected value after '--" + name + "'.";
        out.push_back("--" + name);
      } else {
        unknown.push_back(name);
      }
    } else {
      // Single-letter flags, which may be run together.
      const std::size_t before = unknown.size();
      for (char c : std::string_view(a).substr(1)) {
        if (OptionLettered(c))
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
  app.add_flag(Cli11Name("help"), options.help);
  app.add_flag(Cli11Name("version"), options.version);
  app.add_flag(Cli11Name("lsp"), options.lsp);
  app.add_flag(Cli11Name("include-v2"), options.check.includeV2);
  app.add_flag(Cli11Name("no-ignore"), options.noIgnore);
  app.add_flag(Cli11Name("no-config"), options.noConfig);
  app.add_flag(Cli11Name("report-unused-ignores"), options.reportUnusedIgnores);
  app.add_flag(Cli11Name("fix"), options.fix);
  app.add_flag(Cli11Name("unsafe-fixes"), options.unsafeFixes);
  app.add_flag(Cli11Name("diff"), options.diff);
  app.add_flag(Cli11Name("exit-zero"), options.exitZero);
  app.add_flag(Cli11Name("quiet"), options.quiet);
  app.add_option(Cli11Name("output-file"), options.outputFile)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option(Cli11Name("stdin-filename"), options.stdinFilename)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // An option's value is the argument after it, whatever it looks like; a
  // repeated --format or --tab-width counts with its last value, and every
  // --disable counts.
  CLI::Option* formatOption =
      app.add_option(Cli11Name("format"), options.format)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* tabWidthOption =
      app.add_option(Cli11Name("tab-width"), tabWidth)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option(Cli11Name("config"), options.config)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option(Cli11Name("baseline"), options.baseline)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option(Cli11Name("write-baseline"), options.writeBaseline)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* jobsOption =
      app.add_option(Cli11Name("jobs"), jobs)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* disableOption = app.add_option(Cli11Name("disable"), disable)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  std::vector<std::string> select;
  CLI::Option* selectOption = app.add_option(Cli11Name("select"), select)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // Each option of the table has its place to go.
  for (const OptionInfo& o : kOptions) {
    const std::string name = "--" + std::string(o.name);
    if (!app.get_option_no_throw(name)) throw std::logic_error(name + " goes nowhere");
  }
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

namespace {

// `text` after a help line's first `indent` columns, its words wrapped to
// lines of at most 76 columns.
std::string Wrapped(const std::string& first, const std::string& text) {
  constexpr std::size_t kWidth = 76, kIndent = 21;
  std::string out = first, word;
  const std::size_t newline = first.rfind('\n');
  std::size_t column = newline == std::string::npos ? first.size() : first.size() - newline - 1;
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
  std::string options;
  for (const OptionInfo& o : kOptions) {
    std::string first = "  ";
    first += o.letter ? std::string("-") + o.letter + ", " : std::string();
    first += "--" + std::string(o.name);
    if (!o.value.empty()) first += " <" + std::string(o.value) + ">";
    // A name too long for its column stands on a line of its own.
    constexpr std::size_t kColumn = 21;
    first = first.size() + 2 <= kColumn ? first + std::string(kColumn - first.size(), ' ')
                                        : first + "\n" + std::string(kColumn, ' ');
    std::string help(o.help);
    if (const std::size_t at = help.find("{formats}"); at != std::string::npos)
      help.replace(at, 9, FormatNames(true));
    options += Wrapped(first, help);
  }
  return "Usage: " + program +
         " [options] PATH...\n"
         "       " + program + " --lsp\n"
         "Checks AutoHotkey scripts for " + RuleCountInWords() + " pitfalls of the language.\n"
         "Exit status: 0 nothing found, 1 something found, 2 a script could not be\n"
         "checked or the arguments are wrong.\n"
         "\n"
         "Options:\n" +
         options +
         "\n"
         "Arguments:\n"
         "  PATH               A script, a directory of .ahk and .ah1 scripts, or - for\n"
         "                     standard input.\n"
         "\n"
         "Rules, named by number or code in --disable, settings files and comments:\n" +
         RuleList();
}
