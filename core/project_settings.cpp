#include "project_settings.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include <toml++/toml.h>

#include "glob.h"
#include "text_source.h"

namespace {

std::string At(const toml::source_region& where, const std::string& message) {
  return std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column) + ": " + message;
}

std::string TabWidth(const toml::node& value, std::optional<std::int32_t>& out) {
  const auto* number = value.as_integer();
  if (!number || number->get() < std::numeric_limits<std::int32_t>::min() ||
      number->get() > std::numeric_limits<std::int32_t>::max())
    return At(value.source(), "tab-width takes a whole number");
  out = static_cast<std::int32_t>(number->get());
  return {};
}

std::string Disabled(const toml::node& value, RuleSet& out) {
  const std::string wrong = "disable takes a list of rule numbers from 1 to " + std::to_string(kRuleCount);
  const auto* list = value.as_array();
  if (!list) return At(value.source(), wrong);
  out = 0;
  for (const toml::node& item : *list) {
    const auto* number = item.as_integer();
    if (!number || number->get() < 1 || number->get() > kRuleCount) return At(item.source(), wrong);
    out |= RuleSet{1} << (number->get() - 1);
  }
  return {};
}

std::string Patterns(const toml::node& value, const std::string& key, std::vector<std::string>& out) {
  const std::string wrong = key + " takes a list of path patterns";
  const auto* list = value.as_array();
  if (!list) return At(value.source(), wrong);
  for (const toml::node& item : *list) {
    const auto* text = item.as_string();
    if (!text) return At(item.source(), wrong);
    if (std::string error = GlobError(text->get()); !error.empty())
      return At(item.source(), "bad pattern \"" + text->get() + "\": " + error);
    out.push_back(text->get());
  }
  return {};
}

std::string Unknown(const toml::key& key, const std::string& where) {
  return At(key.source(), "unknown key '" + std::string(key.str()) + "'" + where);
}

std::string Override(const toml::node& node, ProjectSettings::Override& out) {
  const auto* table = node.as_table();
  if (!table) return At(node.source(), "override takes [[override]] tables");
  bool hasFiles = false;
  for (const auto& [key, value] : *table) {
    std::string error;
    if (key == "files") {
      hasFiles = true;
      error = Patterns(value, "files", out.files);
    } else if (key == "disable") {
      error = Disabled(value, out.disabled);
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

// Characters that the TOML library's test for blanks takes wrongly, in
// the version Debian 12 has: for them it reaches code it marks as never
// reached. They are harmless within a string's text.
bool TroublesTheTomlLibrary(char32_t c) {
  if (c < 0xA0 || c > 0xFEFF || c == 0xA0 || c == 0x3000 || c == 0xFEFF) return false;
  const std::uint64_t child = (static_cast<std::uint64_t>(c) - 0xA0) / 0x3FA;
  return !((1ull << child) & 0x7FFFFFFFFFFFF75Eull) && child != 5 && child != 7;
}

// A first pass over the strings and comments, for what the library must not
// be given: beyond ASCII, TOML allows characters only in strings and
// comments, so a file with one elsewhere is wrong whatever the library would
// say, and is told so here, at its line and column.
std::string CharactersOutsideStrings(std::string_view text) {
  enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Code;
  char before = '\n';  // the last character outside strings and comments
  std::int64_t line = 1, column = 0;
  std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // a byte order mark, which TOML allows
  const auto next = [&]() -> char32_t {
    const auto b = static_cast<unsigned char>(text[i]);
    const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    i += std::min<std::size_t>(length, text.size() - i);
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    }
    return c;
  };
  const auto where = [&] { return std::to_string(line) + ":" + std::to_string(column) + ": "; };
  const auto at = [&](std::string_view s) { return text.substr(i, s.size()) == s; };
  // A closing delimiter takes up to two more quotes before it as text.
  const auto closes = [&](char quote) {
    if (!at(std::string(3, quote))) return false;
    std::size_t more = 0;
    while (more < 2 && i + 3 + more < text.size() && text[i + 3 + more] == quote) ++more;
    for (std::size_t k = 0; k < 3 + more; ++k) next();
    return true;
  };
  while (i < text.size()) {
    switch (in) {
      case In::Code: {
        // A quote opens a string only where a token starts; within a bare
        // value (a wrong one) the library looks on over it, so what follows
        // is tested as outside.
        const bool tokenStart = std::string_view(" \t\r\n=[{,.").find(before) != std::string_view::npos;
        if (tokenStart && (at("\"\"\"") || at("'''"))) {
          in = text[i] == '"' ? In::MultiBasic : In::MultiLiteral;
          for (int k = 0; k < 3; ++k) next();
          break;
        }
        const char32_t c = next();
        if (c >= 0x80) return where() + "beyond ASCII, characters may stand only in strings and comments";
        if (c == '#') in = In::Comment;
        else if (c == '"' && tokenStart) in = In::Basic;
        else if (c == '\'' && tokenStart) in = In::Literal;
        before = static_cast<char>(c);
        break;
      }
      case In::Comment:
        if (next() == '\n') {
          in = In::Code;
          before = '\n';
        }
        break;
      case In::Basic:
      case In::Literal: {
        const char32_t c = next();
        if (c == '\n' || (c == '"' && in == In::Basic) || (c == '\'' && in == In::Literal)) {
          in = In::Code;
          before = static_cast<char>(c);
        }
        else if (c == '\\' && in == In::Basic && i < text.size() && text[i] != '\n') next();
        break;
      }
      case In::MultiLiteral:
        if (closes('\'')) {
          in = In::Code;
          before = '\'';
        } else {
          next();
        }
        break;
      case In::MultiBasic: {
        if (closes('"')) {
          in = In::Code;
          before = '"';
          break;
        }
        if (next() != '\\' || i >= text.size()) break;
        // After a line-ending backslash the blanks and line ends are
        // skipped, and the library tests the first character after them.
        std::size_t k = i;
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r' || text[k] == '\n')) ++k;
        if (k == i) {
          if (static_cast<unsigned char>(text[i]) >= 0x80) return where() + "a backslash escapes no such character";
          next();  // an escaped character
          break;
        }
        while (i < k) next();
        if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) {
          const std::size_t from = i;
          const std::int64_t fromLine = line, fromColumn = column;
          if (TroublesTheTomlLibrary(next()))
            return where() + "this character cannot come first after a line-ending backslash";
          i = from, line = fromLine, column = fromColumn;
        }
        break;
      }
    }
  }
  return {};
}

}  // namespace

std::string ParseProjectSettings(std::string_view text, ProjectSettings& settings) {
  settings = {};
  if (std::string error = CharactersOutsideStrings(text); !error.empty()) return error;
  toml::table root;
  try {
    root = toml::parse(text, std::string_view("ahk-pitfalls.toml"));
  } catch (const toml::parse_error& e) {
    return At(e.source(), std::string(e.description()));
  }
  for (const auto& [key, value] : root) {
    std::string error;
    if (key == "tab-width") {
      error = TabWidth(value, settings.tabWidth);
    } else if (key == "disable") {
      RuleSet disabled = 0;
      error = Disabled(value, disabled);
      settings.disabled = disabled;
    } else if (key == "include-v2") {
      if (const auto* flag = value.as_boolean()) settings.includeV2 = flag->get();
      else error = At(value.source(), "include-v2 takes true or false");
    } else if (key == "exclude") {
      error = Patterns(value, "exclude", settings.exclude);
    } else if (key == "baseline") {
      const auto* file = value.as_string();
      if (!file || file->get().empty()) error = At(value.source(), "baseline takes the path of a file");
      else settings.baseline = file->get();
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

std::string ReadProjectSettings(const std::string& path, ProjectSettings& settings, ScriptFiles& files) {
  std::string text;
  try {
    const std::unique_ptr<ByteSource> raw = files.IsRegularFile(path) ? files.Open(path) : nullptr;
    if (!raw) return path + ": cannot open the file";
    // Notepad may save it in UTF-16, which TextSource gives as UTF-8.
    TextSource source(*raw);
    char buffer[1 << 14];
    while (const std::size_t n = source.Read(buffer, sizeof buffer)) text.append(buffer, n);
  } catch (const std::exception& e) {
    return path + ": cannot read the file: " + e.what();
  }
  std::string error = ParseProjectSettings(text, settings);
  return error.empty() ? error : path + ":" + error;
}

CheckSettings SettingsFor(const ProjectSettings& settings, std::string_view relative,
                          const CheckSettings& own, SettingsGiven given) {
  CheckSettings out = own;
  std::int32_t tabWidth = settings.tabWidth.value_or(own.tabWidth);
  RuleSet disabled = settings.disabled.value_or(kAllRules & ~own.rules);
  if (!relative.empty()) {
    for (const ProjectSettings::Override& over : settings.overrides) {
      bool applies = false;
      for (const std::string& pattern : over.files)
        applies = applies || GlobMatches(pattern, relative, kPathsIgnoreCase);
      if (!applies) continue;
      disabled |= over.disabled;
      if (over.tabWidth) tabWidth = *over.tabWidth;
    }
  }
  if (!given.tabWidth) out.tabWidth = tabWidth;
  if (!given.rules) out.rules = kAllRules & ~disabled;
  if (!given.includeV2 && settings.includeV2) out.includeV2 = *settings.includeV2;
  return out;
}

bool IsExcluded(const ProjectSettings& settings, std::string_view relative) {
  if (relative.empty()) return false;
  for (const std::string& pattern : settings.exclude)
    if (GlobMatches(pattern, relative, kPathsIgnoreCase)) return true;
  return false;
}
