#include "finding.h"

#include <charconv>

void AppendRuleText(std::string& out, int rule, std::string_view keyword) {
  switch (rule) {
    case 1:
      out += ": \"";
      out += keyword;
      out += "\" with at least 2 lines with same indent without \"{}\"";
      return;
    case 2: out += ": \"=\" usage as assignment"; return;
    case 3: out += ": \"IF\" should be followed by \"(\""; return;
    case 4: out += ": \"LOOP\" shoud be followed by  \"%\", \"{\" or digit"; return;
    case 5: out += ": \"ELSE IF\" should be followed by \"(\""; return;
    case 6: out += ": \"IF\" with command in the same line or it's missing a global \"(\""; return;
  }
}

std::string RuleText(int rule, std::string_view keyword) {
  std::string text;
  AppendRuleText(text, rule, keyword);
  return text;
}

void AppendFinding(std::string& out, const Finding& finding) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, finding.line).ptr;
  out += "Line ";
  out.append(digits, end);
  AppendRuleText(out, finding.rule, finding.keyword);
  out += "   ==> ";
  out += finding.snippet;
}

std::string FormatFinding(const Finding& finding) {
  std::string line;
  AppendFinding(line, finding);
  return line;
}
