#include "output_formats.h"

#include "display_text.h"

namespace {

// The rule's text without the ": " that joins it to the line number.
constexpr std::size_t kRuleTextJoint = 2;

nlohmann::json& Field(nlohmann::json& object, const char* key, nlohmann::json value) {
  return object[key] = std::move(value);
}

}  // namespace

void ReportOutput::BeginScript(const std::string& path, bool severalScripts) {
  if (!severalScripts) return;
  Write((first_ ? "==> " : "\n==> ") + path + " <==\n");
  first_ = false;
}

void ReportOutput::AddFinding(const Finding& finding) {
  line_.clear();
  AppendFinding(line_, finding);
  line_ += '\n';
  Write(line_);
}

void GccOutput::AddFinding(const Finding& finding) {
  line_ = path_;
  line_ += ':';
  line_ += std::to_string(finding.line);
  line_ += ": warning: ";
  const std::size_t text = line_.size();
  AppendRuleText(line_, finding.rule, finding.keyword);
  line_.erase(text, kRuleTextJoint);
  line_ += " [pitfall-";
  line_ += static_cast<char>('0' + finding.rule);
  line_ += "] ==> ";
  line_ += finding.snippet;
  line_ += '\n';
  Write(line_);
}

JsonOutput::JsonOutput(std::FILE* out)
    : Output(out),
      object_(nlohmann::json::object()),
      file_(Field(object_, "file", "").get_ref<std::string&>()),
      keyword_(Field(object_, "keyword", "").get_ref<std::string&>()),
      lineNo_(Field(object_, "line", 0)),
      message_(Field(object_, "message", "").get_ref<std::string&>()),
      rule_(Field(object_, "rule", 0)),
      snippet_(Field(object_, "snippet", "").get_ref<std::string&>()),
      serializer_(nlohmann::detail::output_adapter<char>(line_), ' ') {}

// The text is valid UTF-8 once decoded, so the serializer never fails.
void JsonOutput::BeginScript(const std::string& path, bool) { file_ = DisplayText(path); }

void JsonOutput::AddFinding(const Finding& finding) {
  keyword_.assign(finding.keyword);  // ASCII: one of the block keywords
  lineNo_ = finding.line;
  message_.clear();
  AppendRuleText(message_, finding.rule, finding.keyword);
  message_.erase(0, kRuleTextJoint);
  rule_ = finding.rule;
  snippet_ = DisplayText(finding.snippet, finding.snippetCutInCharacter);
  line_.assign(any_ ? ",\n" : "\n");
  serializer_.dump(object_, false, false, 0);
  Write(line_);
  any_ = true;
}
