#include "project_settings.h"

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

}  // namespace

std::string ParseProjectSettings(std::string_view text, ProjectSettings& settings) {
  settings = {};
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
