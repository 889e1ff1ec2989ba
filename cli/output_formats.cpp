#include "output_formats.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "display_text.h"

namespace {

// The rule's text without the ": " that joins it to the line number.
std::string Message(const Finding& finding) {
  return RuleText(finding.rule, finding.keyword).substr(2);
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

void GccOutput::AddFinding(const Finding& finding) {
  Write(path_ + ':' + std::to_string(finding.line) + ": warning: " + Message(finding) +
        " [pitfall-" + std::to_string(finding.rule) + "] ==> " + std::string(finding.snippet) +
        '\n');
}

void JsonOutput::AddFinding(const Finding& finding) {
  const QJsonObject object{
      {"file", Shown(path_)},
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
