#include "rules.h"

#include "line_scan.h"

// The texts are the report's own, typos and double spaces included; the
// descriptions are as docs/rules.md words them.
const Rule kRules[kRuleTableSize] = {
    {kUnbracedBlock, "pitfall-1", "\"", "\" with at least 2 lines with same indent without \"{}\"",
     true, "Unbraced block over two lines",
     "A block without braces holds only the one line after its keyword line (IF, ELSE, FOR, "
     "LOOP or WHILE); the indentation of the second line suggests it belongs to the block, but "
     "it runs whatever the condition."},
    {kEqualsAssignment, "pitfall-2", "\"=\" usage as assignment", "", false,
     "\"=\" used as assignment",
     "x = 5 is the legacy assignment: it stores the text 5, not the result of an expression, "
     "and x = a + b stores the text a + b. Usually := was meant."},
    {kIfWithoutParentheses, "pitfall-3", "\"IF\" should be followed by \"(\"", "", false,
     "IF without parentheses",
     "Without parentheses, if x = 5 is the legacy IF that compares text, where x and 5 are not "
     "expressions; the condition does not mean what it seems. The form if var is type is "
     "accepted."},
    {kLoopFollower, "pitfall-4", "\"LOOP\" shoud be followed by  \"%\", \"{\" or digit", "", false,
     "LOOP with a bad follower",
     "A LOOP is expected to be followed by a count (a digit or a %variable%) or by its opening "
     "brace."},
    {kElseIfWithoutParentheses, "pitfall-5", "\"ELSE IF\" should be followed by \"(\"", "", false,
     "ELSE IF without parentheses", "The same pitfall as IF without parentheses, after ELSE."},
    {kIfWithCommand, "pitfall-6",
     "\"IF\" with command in the same line or it's missing a global \"(\"", "", false,
     "IF with a command on the same line",
     "Something follows the IF's closing parenthesis that is not an opening brace: a command on "
     "the same line, or a condition made of several parenthesised parts that is not enclosed as "
     "a whole."},
    {kUnusedIgnore, "unused-ignore", "ahk-pitfalls comment ignores nothing", "", false,
     "Unused ignore comment",
     "An ahk-pitfalls: ignore comment that accepted no finding: what it was written for is gone, "
     "or it names another rule or line. Reported with --report-unused-ignores."},
};

void AppendRuleText(std::string& out, int rule, std::string_view keyword) {
  const Rule& r = RuleOf(rule);
  out += r.text;
  if (r.namesBlockKeyword) {
    out += keyword;
    out += r.textAfter;
  }
}

std::string RuleText(int rule, std::string_view keyword) {
  std::string text;
  AppendRuleText(text, rule, keyword);
  return text;
}

int RuleNamed(std::string_view name) {
  if (name.size() == 1 && name[0] >= '1' && name[0] < '1' + kRuleCount) return name[0] - '0';
  for (const Rule& rule : kRules)
    if (UpperAscii(name) == UpperAscii(rule.code)) return rule.number;
  return 0;
}

std::string RuleNamesHelp(bool withUnusedIgnore) {
  std::string text = "1 to " + std::to_string(kRuleCount) + ", " + RuleOf(1).code + " to " +
                     RuleOf(kRuleCount).code;
  if (withUnusedIgnore) text += " or " + std::string(RuleOf(kUnusedIgnore).code);
  return text;
}
