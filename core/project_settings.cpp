#include "project_settings.h"

#include "platform.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include <toml++/toml.h>

#include "display_text.h"
#include "glob.h"
#include "path_below.h"
#include "text_source.h"
#include "utf8.h"

namespace {

// Characters that the TOML library's test for blanks takes wrongly, in
// the version Debian 12 has: for them it reaches code it marks as never
// reached, wherever it tests them (between tokens, in its look-ahead over a
// bare value, after a line-ending backslash).
bool TroublesTheTomlLibrary(char32_t c) {
  if (c < 0xA0 || c > 0xFEFF || c == 0xA0 || c == 0x3000 || c == 0xFEFF) return false;
  const std::uint64_t child = (static_cast<std::uint64_t>(c) - 0xA0) / 0x3FA;
  return !((1ull << child) & 0x7FFFFFFFFFFFF75Eull) && child != 5 && child != 7;
}

// Such characters go to the library moved into plane 15, which it tests
// safely, and come back from the strings it gives; a character that is in
// plane 15 already would come back wrong, and is refused.
constexpr char32_t kMoved = 0xF0000;

// Calls `each` with every well-formed character of `text` beyond ASCII,
// its bytes and its line and column; other bytes go to `other` as they are.
template <typename Each, typename Other>
void ForEachCharacter(std::string_view text, Each each, Other other) {
  std::int64_t line = 1, column = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Overlong forms, surrogates and what lies past U+10FFFF are no
    // characters: they go on as bytes, for the library to refuse.
    const Utf8Char c = DecodeUtf8(text, i);
    const bool whole = c.valid && c.length > 1;
    if (whole) {
      each(c.cp, text.substr(i, c.length), line, column);
      i += c.length;
    } else {
      other(text[i]);
      ++i;
    }
    if (b == '\n') {
      ++line;
      column = 1;
    } else if (whole || b < 0x80) {
      ++column;
    }
  }
}

// `text` as the library may be given it; the error when it cannot be.
std::string ForTheLibrary(std::string_view text, SettingsError& error) {
  std::string out;
  out.reserve(text.size());
  ForEachCharacter(
      text,
      [&](char32_t c, std::string_view bytes, std::int64_t line, std::int64_t column) {
        if (c >= kMoved && c < kMoved + 0x10000 && error.empty())
          error = {{}, line, column, "characters U+F0000 to U+FFFFF are not taken"};
        if (TroublesTheTomlLibrary(c)) AppendUtf8(out, kMoved + c);
        else out += bytes;
      },
      [&](char b) { out += b; });
  return out;
}

// A text that the library gives, with the moved characters back.
std::string Restored(std::string_view text) {
  if (text.find('\xF3') == std::string_view::npos) return std::string(text);  // plane 15 starts with F3
  std::string out;
  ForEachCharacter(
      text,
      [&](char32_t c, std::string_view bytes, std::int64_t, std::int64_t) {
        if (c >= kMoved && c < kMoved + 0x10000) AppendUtf8(out, c - kMoved);
        else out += bytes;
      },
      [&](char b) { out += b; });
  return out;
}

SettingsError At(const toml::source_region& where, std::string message) {
  return {{}, static_cast<std::int64_t>(where.begin.line), static_cast<std::int64_t>(where.begin.column),
          std::move(message)};
}

SettingsError TabWidth(const toml::node& value, std::optional<std::int32_t>& out) {
  const auto* number = value.as_integer();
  if (!number || number->get() < std::numeric_limits<std::int32_t>::min() ||
      number->get() > std::numeric_limits<std::int32_t>::max())
    return At(value.source(), "tab-width takes a whole number");
  out = static_cast<std::int32_t>(number->get());
  return {};
}

SettingsError RulesOf(const toml::node& value, RuleSet& out, std::string_view key) {
  const std::string wrong = std::string(key) + " takes a list of rules: " + RuleNamesHelp(true);
  const auto* list = value.as_array();
  if (!list) return At(value.source(), wrong);
  out = 0;
  for (const toml::node& item : *list) {
    // A rule by its number, as a number or a string, or by its code.
    int rule = 0;
    if (const auto* number = item.as_integer()) rule = IsRuleNumber(number->get()) ? static_cast<int>(number->get()) : 0;
    else if (const auto* name = item.as_string()) rule = RuleNamed(name->get());
    if (!rule) return At(item.source(), wrong);
    out |= RuleSet{1} << (rule - 1);
  }
  return {};
}

SettingsError Patterns(const toml::node& value, const std::string& key, std::vector<std::string>& out) {
  const std::string wrong = key + " takes a list of path patterns";
  const auto* list = value.as_array();
  if (!list) return At(value.source(), wrong);
  for (const toml::node& item : *list) {
    const auto* text = item.as_string();
    if (!text) return At(item.source(), wrong);
    const std::string pattern = Restored(text->get());
    if (const std::string error = GlobError(pattern); !error.empty())
      return At(item.source(), "bad pattern \"" + pattern + "\": " + error);
    out.push_back(pattern);
  }
  return {};
}

SettingsError Unknown(const toml::key& key, const std::string& where) {
  return At(key.source(), "unknown key '" + Restored(key.str()) + "'" + where);
}

SettingsError Override(const toml::node& node, ProjectSettings::Override& out) {
  const auto* table = node.as_table();
  if (!table) return At(node.source(), "override takes [[override]] tables");
  bool hasFiles = false;
  for (const auto& [key, value] : *table) {
    SettingsError error;
    if (key == "files") {
      hasFiles = true;
      error = Patterns(value, "files", out.files);
    } else if (key == "disable") {
      error = RulesOf(value, out.disabled, "disable");
    } else if (key == "tab-width") {
      error = TabWidth(value, out.tabWidth);
    } else {
      error = Unknown(key, " in [[override]]; it takes files, disable and tab-width");
    }
    if (!error.empty()) return error;
  }
  if (!hasFiles) return At(node.source(), "an [[override]] needs files = [...]");
  return {};
}

}  // namespace

SettingsError ParseProjectSettings(std::string_view text, ProjectSettings& settings) {
  settings = {};
  SettingsError refused;
  const std::string given = ForTheLibrary(text, refused);
  if (!refused.empty()) return refused;
  toml::table root;
  try {
    root = toml::parse(given, std::string_view("ahk-pitfalls.toml"));
  } catch (const toml::parse_error& e) {
    return At(e.source(), Restored(e.description()));
  }
  for (const auto& [key, value] : root) {
    SettingsError error;
    if (key == "tab-width") {
      error = TabWidth(value, settings.tabWidth);
    } else if (key == "disable") {
      RuleSet disabled = 0;
      error = RulesOf(value, disabled, "disable");
      settings.disabled = disabled;
    } else if (key == "select") {
      RuleSet selected = 0;
      error = RulesOf(value, selected, "select");
      settings.selected = selected;
    } else if (key == "include-v2") {
      if (const auto* flag = value.as_boolean()) settings.includeV2 = flag->get();
      else error = At(value.source(), "include-v2 takes true or false");
    } else if (key == "exclude") {
      error = Patterns(value, "exclude", settings.exclude);
    } else if (key == "baseline") {
      const auto* file = value.as_string();
      if (!file || file->get().empty()) error = At(value.source(), "baseline takes the path of a file");
      else settings.baseline = Restored(file->get());
    } else if (key == "extend") {
      const auto* file = value.as_string();
      if (!file || file->get().empty()) {
        error = At(value.source(), "extend takes the path of another settings file");
      } else {
        settings.extend = Restored(file->get());
        settings.extendLine = static_cast<std::int64_t>(value.source().begin.line);
        settings.extendColumn = static_cast<std::int64_t>(value.source().begin.column);
      }
    } else if (key == "override") {
      const auto* list = value.as_array();
      if (!list) {
        error = At(value.source(), "override takes [[override]] tables");
      } else {
        for (const toml::node& item : *list) {
          settings.overrides.emplace_back();
          error = Override(item, settings.overrides.back());
          if (!error.empty()) break;
        }
      }
    } else {
      error = Unknown(key, "; see docs/configuration.md for the keys");
    }
    if (!error.empty()) return error;
  }
  return {};
}

namespace {

// How many files deep `extend` is followed: a chain longer than a project
// needs is more likely a loop through links.
constexpr int kDeepestExtend = 8;

SettingsError ReadSettingsFile(const std::string& path, ProjectSettings& settings, ScriptFiles& files, int depth);

// Reads the file that `settings` (of the file at `path`) extends and takes
// what it brings.
SettingsError Extend(const std::string& path, ProjectSettings& settings, ScriptFiles& files, int depth) {
  const auto at = [&](std::string message) {
    return SettingsError{path, settings.extendLine, settings.extendColumn, std::move(message)};
  };
  if (depth >= kDeepestExtend) return at("extend goes more than " + std::to_string(kDeepestExtend) + " files deep");
  const std::string full = FullPath(path);
  const std::string folder = ParentFolder(full).value_or(full);
  const std::string& named = settings.extend;
  const std::string basePath = FullPath(IsAbsolutePath(named) ? named : JoinPath(folder, named));
  ProjectSettings base;
  if (const SettingsError error = ReadSettingsFile(basePath, base, files, depth + 1); !error.empty())
    return at("in the file it extends, " + error.Text());
  const std::string baseFolder = ParentFolder(basePath).value_or(basePath);
  // The scalar keys this file does not set; the rules as a whole.
  if (!settings.tabWidth) settings.tabWidth = base.tabWidth;
  if (!settings.selected && !settings.disabled) settings.selected = base.selected, settings.disabled = base.disabled;
  if (!settings.includeV2) settings.includeV2 = base.includeV2;
  if (settings.baseline.empty() && !base.baseline.empty())
    settings.baseline = IsAbsolutePath(base.baseline) ? base.baseline : JoinPath(baseFolder, base.baseline);
  // Patterns apply to what lies below their own file's folder.
  base.inherited.push_back({baseFolder, {}, std::move(base.exclude), std::move(base.overrides)});
  for (ProjectSettings::Inherited& from : base.inherited) {
    const bool same = FoldedPath(from.folder) == FoldedPath(folder);
    from.prefix = same ? std::string() : PathBelow(folder, from.folder);
    if (same || !from.prefix.empty()) settings.inherited.push_back(std::move(from));
  }
  return {};
}

SettingsError ReadSettingsFile(const std::string& path, ProjectSettings& settings, ScriptFiles& files, int depth) {
  const auto wrong = [&](std::string message) { return SettingsError{path, 0, 0, std::move(message)}; };
  std::string text;
  try {
    const bool regular = files.IsRegularFile(path);
    // "it is a directory": the settings file is.
    if (const std::string reason = regular ? std::string() : NotARegularFile(path); !reason.empty())
      return wrong("the settings file" + reason.substr(2));
    const std::unique_ptr<ByteSource> raw = regular ? files.Open(path) : nullptr;
    if (!raw) return wrong("cannot open the settings file");
    // Notepad may save it in UTF-16, which TextSource gives as UTF-8.
    TextSource source(*raw);
    text = ReadAll(source);
  } catch (const std::exception& e) {
    return wrong(std::string("cannot read the settings file: ") + e.what());
  }
  SettingsError error = ParseProjectSettings(text, settings);
  if (!error.empty()) {
    error.file = path;
    return error;
  }
  return settings.extend.empty() ? SettingsError{} : Extend(path, settings, files, depth);
}

}  // namespace

SettingsError ReadProjectSettings(const std::string& path, ProjectSettings& settings, ScriptFiles& files) {
  return ReadSettingsFile(path, settings, files, 0);
}

std::string SettingsError::Text() const {
  std::string text = file.empty() ? std::string() : file + (line > 0 ? ":" : ": ");
  if (line > 0) text += std::to_string(line) + ":" + std::to_string(column) + ": ";
  return text + message;
}

namespace {

// A path relative to the file's folder, as an extended file's patterns read it.
std::string InheritedPath(const ProjectSettings::Inherited& from, std::string_view relative) {
  return from.prefix.empty() ? std::string(relative) : from.prefix + "/" + std::string(relative);
}

}  // namespace

CheckOptions SettingsFor(const ProjectSettings& settings, std::string_view relative,
                          const CheckOptions& own, OptionsGiven given) {
  CheckOptions out = own;
  std::int32_t tabWidth = settings.tabWidth.value_or(own.tabWidth);
  // As on the command line: select names the rules, disable takes from
  // them; a file with neither keeps the caller's.
  const bool ownRules = !settings.selected && !settings.disabled;
  RuleSet disabled = ownRules ? kEveryRule & ~own.rules : settings.disabled.value_or(0);
  const RuleSet selected = settings.selected.value_or(kEveryRule);
  const auto apply = [&](const std::vector<ProjectSettings::Override>& overrides, const std::string& path) {
    for (const ProjectSettings::Override& over : overrides) {
      bool applies = false;
      for (const std::string& pattern : over.files)
        applies = applies || GlobMatches(pattern, path, kPathsIgnoreCase);
      if (!applies) continue;
      disabled |= over.disabled;
      if (over.tabWidth) tabWidth = *over.tabWidth;
    }
  };
  if (!relative.empty()) {
    // An extended file's overrides first, as it came first.
    for (const ProjectSettings::Inherited& from : settings.inherited)
      apply(from.overrides, InheritedPath(from, relative));
    apply(settings.overrides, std::string(relative));
  }
  if (!given.tabWidth) out.tabWidth = tabWidth;
  if (!given.rules) out.rules = selected & ~disabled;
  if (!given.includeV2 && settings.includeV2) out.includeV2 = *settings.includeV2;
  return out;
}

bool IsExcluded(const ProjectSettings& settings, std::string_view relative) {
  if (relative.empty()) return false;
  for (const std::string& pattern : settings.exclude)
    if (GlobMatches(pattern, relative, kPathsIgnoreCase)) return true;
  for (const ProjectSettings::Inherited& from : settings.inherited) {
    const std::string path = InheritedPath(from, relative);
    for (const std::string& pattern : from.exclude)
      if (GlobMatches(pattern, path, kPathsIgnoreCase)) return true;
  }
  return false;
}
