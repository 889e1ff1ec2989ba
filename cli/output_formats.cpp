#include "output_formats.h"

#include "display_text.h"

namespace {

// The rule's text without the ": " that joins it to the line number.
constexpr std::size_t kRuleTextJoint = 2;

}  // namespace

void ReportOutput::BeginScript(const std::string& path, bool severalScripts) {
  header_.clear();
  if (severalScripts) header_ = (first_ ? "==> " : "\n==> ") + path + " <==\n";
}

void ReportOutput::WriteHeader() {
  Write(header_);
  header_.clear();
  first_ = false;
}

void ReportOutput::AddFinding(const Finding& finding) {
  if (!header_.empty()) WriteHeader();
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

void AppendCommandText(std::string& out, std::string_view text, bool property) {
  for (const char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case ':': out += property ? "%3A" : ":"; break;
      case ',': out += property ? "%2C" : ","; break;
      default: out += c;
    }
  }
}

void GithubOutput::BeginScript(const std::string& path, bool) {
  file_ = "::warning file=";
  AppendCommandText(file_, DisplayText(path), true);
  file_ += ",line=";
}

void GithubOutput::AddFinding(const Finding& finding) {
  line_ = file_;
  line_ += std::to_string(finding.line);
  line_ += ",title=pitfall-";
  line_ += static_cast<char>('0' + finding.rule);
  line_ += "::";
  text_.clear();
  AppendRuleText(text_, finding.rule, finding.keyword);
  text_.erase(0, kRuleTextJoint);
  text_ += " ==> ";
  AppendDisplayText(text_, finding.snippet, finding.snippetCutInCharacter);
  AppendCommandText(line_, text_, false);
  line_ += '\n';
  Write(line_);
}

JsonOutput::JsonOutput(std::FILE* out)
    : Output(out),
      snippet_(""),
      snippetText_(snippet_.get_ref<std::string&>()),
      serializer_(nlohmann::detail::output_adapter<char>(line_), ' ') {}

// Text is valid UTF-8 once decoded for display, so the library never fails.
void JsonOutput::BeginScript(const std::string& path, bool) {
  file_ = "{\"file\":" + nlohmann::json(DisplayText(path)).dump();
}

const JsonOutput::RulePiece& JsonOutput::PieceFor(const Finding& finding) {
  for (const RulePiece& piece : pieces_)
    if (piece.rule == finding.rule && piece.keyword == finding.keyword) return piece;
  const std::string message = RuleText(finding.rule, finding.keyword).substr(kRuleTextJoint);
  RulePiece piece{finding.rule, std::string(finding.keyword), ",\"keyword\":", ",\"message\":"};
  piece.head += nlohmann::json(DisplayText(finding.keyword)).dump() + ",\"line\":";
  piece.tail += nlohmann::json(DisplayText(message)).dump();
  piece.tail += ",\"rule\":" + std::to_string(finding.rule) + ",\"snippet\":";
  pieces_.push_back(std::move(piece));
  return pieces_.back();
}

void JsonOutput::AddFinding(const Finding& finding) {
  const RulePiece& piece = PieceFor(finding);
  line_.assign(any_ ? ",\n" : "\n");
  line_ += file_;
  line_ += piece.head;
  line_ += std::to_string(finding.line);
  line_ += piece.tail;
  snippetText_.clear();
  AppendDisplayText(snippetText_, finding.snippet, finding.snippetCutInCharacter);
  serializer_.dump(snippet_, false, false, 0);
  line_ += '}';
  Write(line_);
  any_ = true;
}

// An entry of its own among the findings, in the script's place.
void JsonOutput::SkipScript(const std::string& path) {
  line_.assign(any_ ? ",\n" : "\n");
  line_ += "{\"file\":" + nlohmann::json(DisplayText(path)).dump() +
           ",\"skipped\":\"declares AutoHotkey v2\"}";
  Write(line_);
  any_ = true;
}
