#include "diagnostics.h"

#include <nlohmann/json.hpp>

#include "file_uri.h"
#include "platform.h"
#include "rule_docs.h"
#include "rules.h"

using nlohmann::json;

namespace {

// The message of a rule, as a JSON string; the few there are are made once.
const std::string& MessageJson(int rule, const std::string& keyword) {
  static std::vector<std::pair<std::string, std::string>> made;
  const std::string key = std::to_string(rule) + keyword;
  for (const auto& [k, message] : made)
    if (k == key) return message;
  made.emplace_back(key, json(RuleText(rule, keyword)).dump());
  return made.back().second;
}

void AppendPosition(std::string& out, std::int64_t line, std::int64_t character) {
  out += "{\"character\":";
  out += std::to_string(character);
  out += ",\"line\":";
  out += std::to_string(line);
  out += '}';
}

// What an ignore comment that could not be read says, on the comment.
void AppendWarning(std::string& out, const CommentDiagnostic& item) {
  out += "{\"message\":";
  out += json(item.text).dump(-1, ' ', false, json::error_handler_t::replace);
  out += ",\"range\":{\"end\":";
  AppendPosition(out, item.line, item.end);
  out += ",\"start\":";
  AppendPosition(out, item.line, item.start);
  out += "},\"severity\":2,\"source\":\"ahk-pitfalls\"}";
}

}  // namespace

void AppendDiagnostic(std::string& out, const Diagnostic& item, const std::string& rulesDocument) {
  out += "{\"code\":\"";
  out += RuleOf(item.rule).code;
  out += '"';
  if (!rulesDocument.empty()) {
    out += ",\"codeDescription\":{\"href\":\"";
    out += rulesDocument;  // a URI: nothing in it needs escaping in JSON
    out += '#';
    out += kRuleAnchors[item.rule - 1];
    out += "\"}";
  }
  out += ",\"message\":";
  if (item.more > 0)
    out += json(RuleText(item.rule, item.keyword) + " (and " + std::to_string(item.more) +
                " more findings in this file, not shown)")
               .dump();
  else
    out += MessageJson(item.rule, item.keyword);
  out += ",\"range\":{\"end\":";
  AppendPosition(out, item.line, item.end);
  out += ",\"start\":";
  AppendPosition(out, item.line, item.start);
  out += "},\"severity\":2,\"source\":\"ahk-pitfalls\"";
  // An unused comment is shown faded, as code that does nothing.
  if (item.rule == kUnusedIgnore) out += ",\"tags\":[1]";
  out += '}';
}

// Written as text rather than built as a document: a large script can have
// tens of thousands of findings. The keys stand in alphabetical order, as
// the JSON library writes them.
std::string DiagnosticsJson(const std::vector<Diagnostic>& items, const std::vector<CommentDiagnostic>& warnings,
                            const std::string& rulesDocument) {
  std::string out = "[";
  for (const Diagnostic& item : items) {
    if (out.size() > 1) out += ',';
    AppendDiagnostic(out, item, rulesDocument);
  }
  for (const CommentDiagnostic& item : warnings) {
    if (out.size() > 1) out += ',';
    AppendWarning(out, item);
  }
  out += ']';
  return out;
}

std::string InstalledRulesDocument(const std::string& executable) {
  const std::optional<std::string> parent = ParentFolder(executable);
  if (!parent) return {};
  const std::string& folder = *parent;
  for (const std::string& doc : {JoinPath(JoinPath(folder, "docs"), "rules.md"),
                                 JoinPath(folder, "../share/doc/ahk-pitfalls-cli/rules.md")}) {
    if (!IsRegularDiskFile(doc)) continue;
    bool relative = false;
    return ArtifactUri(FullPath(doc), {}, relative);
  }
  return {};
}
