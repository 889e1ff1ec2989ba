#include "finding.h"

std::string RuleText(int rule, std::string_view keyword) {
  switch (rule) {
    case 1:
      return ": \"" + std::string(keyword) +
             "\" with at least 2 lines with same indent without \"{}\"";
    case 2: return ": \"=\" usage as assignment";
    case 3: return ": \"IF\" should be followed by \"(\"";
    case 4: return ": \"LOOP\" shoud be followed by  \"%\", \"{\" or digit";
    case 5: return ": \"ELSE IF\" should be followed by \"(\"";
    case 6: return ": \"IF\" with command in the same line or it's missing a global \"(\"";
  }
  return {};
}

std::string FormatFinding(const Finding& finding) {
  std::string line = "Line " + std::to_string(finding.line);
  line += RuleText(finding.rule, finding.keyword);
  line += "   ==> ";
  line += finding.snippet;
  return line;
}
