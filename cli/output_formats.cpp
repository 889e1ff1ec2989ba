#include "output_formats.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "display_text.h"

namespace {

// The rule's text without the ": " that joins it to the line number.
constexpr std::size_t kRuleTextJoint = 2;
std::string Message(const Finding& finding) {
  return RuleText(finding.rule, finding.keyword).substr(kRuleTextJoint);
}

QString Shown(std::string_view bytes, bool cutInCharacter = false) {
  return QString::fromStdString(DisplayText(bytes, cutInCharacter));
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

void JsonOutput::BeginScript(const std::string& path, bool) { file_ = Shown(path); }

void JsonOutput::AddFinding(const Finding& finding) {
  const QJsonObject object{
      {"file", file_},
      {"line", static_cast<qint64>(finding.line)},
      {"rule", finding.rule},
      {"keyword", Shown(finding.keyword)},
      {"message", Shown(Message(finding))},
      {"snippet", Shown(finding.snippet, finding.snippetCutInCharacter)},
  };
  Write(any_ ? ",\n" : "\n");
  Write(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
  any_ = true;
}
