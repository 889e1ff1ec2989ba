/*
 * Streams one SARIF log as JSON text. BeginAll writes the head with the rule list and leaves the
 * results array open, AddFinding appends one result per call, and EndAll closes the array and adds
 * the invocation, so the output parses only after EndAll. BeginScript writes nothing itself: it
 * prepares the artifact and location text that AddFinding and SkipScript use, so it has to run
 * before either.
 */
#include "sarif_output.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "display_text.h"
#include "json_text.h"
#include "file_uri.h"

namespace {

constexpr const char* kBaseId = "%SRCROOT%";

// dump() adds quotes and escapes, and by default throws on invalid UTF-8; paths and messages pass
// through DisplayText first.
std::string Quoted(std::string_view text) { return nlohmann::json(DisplayText(text)).dump(); }

}  // namespace

void SarifOutput::BeginAll() {
  std::string head =
      "{\n"
      "  \"$schema\": \"https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/"
      "sarif-schema-2.1.0.json\",\n"
      "  \"version\": \"2.1.0\",\n"
      "  \"runs\": [\n"
      "    {\n"
      "      \"tool\": {\n"
      "        \"driver\": {\n"
      "          \"name\": \"ahk-pitfalls\",\n"
      "          \"version\": \"" AHK_VERSION "\",\n"
      "          \"semanticVersion\": \"" AHK_VERSION "\",\n"
      "          \"rules\": [";
  // Each result's ruleIndex points into this array, so kRules must stay in rule number order: rule
  // 3 is the element at index 2.
  for (const Rule& rule : kRules) {
    head += &rule == kRules ? "\n" : ",\n";
    head += "            {\"id\": \"" + std::string(rule.code) + "\", \"name\": " +
            nlohmann::json(rule.name).dump() + ", \"shortDescription\": {\"text\": " +
            nlohmann::json(rule.name).dump() + "}, \"fullDescription\": {\"text\": " +
            nlohmann::json(rule.description).dump() +
            "}, \"defaultConfiguration\": {\"level\": \"warning\"}}";
  }
  head += "\n          ]\n        }\n      },\n";
  // The same condition guards uriBaseId in BeginScript, so no result names a base that the log
  // leaves undefined.
  if (!workingDirectory_.empty()) {
    head += "      \"originalUriBaseIds\": {\"" + std::string(kBaseId) + "\": {\"uri\": " +
            Quoted(DirectoryUri(workingDirectory_)) + "}},\n";
  }
  head += "      \"columnKind\": \"utf16CodeUnits\",\n      \"results\": [";
  Write(head);
}

void SarifOutput::BeginScript(const std::string& path, bool) {
  artifact_ = "{\"uri\":";
  if (path == "-") {
    artifact_ += "\"-\"";  // standard input has no URI of its own
  } else {
    bool relative = false;
    artifact_ += Quoted(ArtifactUri(path, workingDirectory_, relative));
    if (relative && !workingDirectory_.empty())
      artifact_ += ",\"uriBaseId\":\"" + std::string(kBaseId) + "\"";
  }
  artifact_ += '}';
  // Stops right before the line number; AddFinding appends that, the columns and the closing
  // brackets.
  location_ = ",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":" + artifact_ +
              ",\"region\":{\"startLine\":";
}

// Told in the run's invocation, as a note for each script.
void SarifOutput::SkipScript(const std::string&, bool includedByV2) { skipped_.push_back({artifact_, includedByV2}); }

void SarifOutput::AddFinding(const Finding& finding) {
  // Rule numbers start at 1; a 0 would index outside both arrays. Only the latest keyword's
  // message is kept, so a rule that names its keyword, met with If, While, If, has its message
  // built three times.
  std::string& message = messages_[finding.rule - 1];
  std::string& keyword = keywords_[finding.rule - 1];
  if (message.empty() || (RuleOf(finding.rule).namesBlockKeyword && keyword != finding.keyword)) {
    keyword = finding.keyword;
    message = ",\"message\":{\"text\":" + Quoted(RuleText(finding.rule, finding.keyword)) + "}";
  }
  // Holds only while the snippet is a view into the statement's own bytes.
  const std::size_t from = static_cast<std::size_t>(finding.snippet.data() - finding.statement.data());
  line_.assign(any_ ? ",\n        " : "\n        ");
  line_ += "{\"ruleId\":\"";
  line_ += RuleOf(finding.rule).code;
  line_ += "\",\"ruleIndex\":";
  line_ += std::to_string(finding.rule - 1);
  line_ += ",\"level\":\"warning\"";
  line_ += message;
  line_ += location_;
  line_ += std::to_string(finding.line);
  line_ += ",\"startColumn\":";
  // Columns count from 1 and endColumn is exclusive: 4 units before the snippet and 10 in the
  // whole statement give 5 and 11. The region runs to the statement's end even where the snippet
  // stops earlier.
  line_ += std::to_string(DisplayUnits(finding.statement, from, finding.gap) + 1);
  line_ += ",\"endColumn\":";
  line_ += std::to_string(DisplayUnits(finding.statement, finding.statement.size(), finding.gap) + 1);
  // The snippet is the region's text only when the statement was not cut.
  if (from + finding.snippet.size() == finding.statement.size() && finding.gap.bytes == 0) {
    line_ += ",\"snippet\":{\"text\":";
    AppendSnippetJson(line_, finding);
    line_ += '}';
  }
  // Closes the region, physicalLocation, location and array; the result's own brace stays open for
  // the suppressions.
  line_ += "}}}]";
  // Accepted by a comment of the script or by the baseline: dismissed in
  // code scanning.
  if (finding.accepted == Finding::Accepted::ByComment)
    line_ += ",\"suppressions\":[{\"kind\":\"inSource\"}]";
  else if (finding.accepted == Finding::Accepted::ByBaseline)
    line_ += ",\"suppressions\":[{\"kind\":\"external\"}]";
  line_ += '}';
  Write(line_);
  any_ = true;
}

void SarifOutput::EndAll() {
  std::string tail = any_ ? "\n      ],\n" : "],\n";
  tail += "      \"invocations\": [\n        {\"executionSuccessful\": ";
  tail += allChecked ? "true" : "false";
  if (!skipped_.empty()) {
    tail += ", \"toolExecutionNotifications\": [";
    // Skipped scripts are kept until here because their notes belong to the invocation, which
    // follows the results.
    for (std::size_t i = 0; i < skipped_.size(); ++i) {
      tail += i ? ",\n          " : "\n          ";
      tail += "{\"descriptor\":{\"id\":\"skipped-v2\"},\"level\":\"note\",\"message\":{\"text\":";
      tail += skipped_[i].second ? "\"Not checked: a script that declares AutoHotkey v2 includes it (--include-v2 checks it)\"},"
                                 : "\"Not checked: the script declares AutoHotkey v2 (--include-v2 checks it)\"},";
      tail += "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":" + skipped_[i].first + "}}]}";
    }
    tail += "\n        ]";
  }
  tail += "}\n      ]\n    }\n  ]\n}\n";
  Write(tail);
}
