#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The rules, one entry each: everything that tells one rule from another
// outside of the checks themselves. The report, every format, the argument
// checks, the language server and the help read it from here.
enum RuleNumber : int {
  kUnbracedBlock = 1,
  kEqualsAssignment,
  kIfWithoutParentheses,
  kLoopFollower,
  kElseIfWithoutParentheses,
  kIfWithCommand,
  // Not a pitfall: an ignore comment that accepted no finding, reported
  // when asked for. Its number stays 7 as pitfalls are added, after it, so
  // that json's "rule" and SARIF's "ruleIndex" of its findings never move:
  // a number is never given to another rule.
  kUnusedIgnore = 7,
};

struct Rule {
  int number;
  const char* code;  // as formats and editors name it: "pitfall-N"
  // The report's text: `text`, or for a rule that names the block's keyword
  // `text`, the keyword and `textAfter`.
  const char* text;
  const char* textAfter;
  bool namesBlockKeyword;
  const char* name;         // the short description, as docs/rules.md heads it
  const char* description;  // the full one
};

// The texts are the report's own, typos and double spaces included; the
// descriptions are as docs/rules.md words them.
inline constexpr Rule kRules[] = {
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

// The table holds the rules by number: entry k is rule k + 1.
inline constexpr int kRuleTableSize = static_cast<int>(sizeof kRules / sizeof kRules[0]);
constexpr bool RulesInNumberOrder() {
  for (int k = 0; k < kRuleTableSize; ++k)
    if (kRules[k].number != k + 1) return false;
  return true;
}
static_assert(RulesInNumberOrder(), "a rule's number is its place in the table");

// The rule numbered `number`, which must be in the table.
inline const Rule& RuleOf(int number) { return kRules[number - 1]; }
// Whether `number` is a pitfall's: every rule of the table but unused-ignore.
constexpr bool IsRuleNumber(std::int64_t number) {
  return number >= 1 && number <= kRuleTableSize && number != kUnusedIgnore;
}
// How many pitfalls there are.
inline constexpr int kRuleCount = kRuleTableSize - 1;

// The rules whose findings are reported, one bit per rule (bit 0 is rule 1).
using RuleSet = unsigned;
static_assert(kRuleTableSize <= 32, "a rule set holds a bit for each rule");
constexpr bool HasRule(RuleSet rules, int rule) { return (rules >> (rule - 1)) & 1u; }
constexpr RuleSet Without(RuleSet rules, int rule) { return rules & ~(1u << (rule - 1)); }
// The pitfalls and unused-ignore: what a list of disabled rules may name.
inline constexpr RuleSet kEveryRule = kRuleTableSize == 32 ? ~0u : (1u << kRuleTableSize) - 1;
// The pitfalls.
inline constexpr RuleSet kAllRules = Without(kEveryRule, kUnusedIgnore);

// The number of pitfalls in words, as the help and the packages say it.
std::string RuleCountInWords();

// The rule a name stands for, wherever rules are named (options, settings,
// comments): its number ("2") or its code ("pitfall-2", "unused-ignore"),
// the code in any case; 0 for a name that is none. Numbers are the
// pitfalls' alone.
int RuleNamed(std::string_view name);

// What a list of rule names takes, for messages: "1 to 6, pitfall-1 to pitfall-6",
// each run of numbers as one.
std::string RuleNamesHelp(bool withUnusedIgnore);

// The rule's text as the report shows it after "Line N: ", with `keyword`
// in it for a rule that names the block's keyword.
std::string RuleText(int rule, std::string_view keyword);
void AppendRuleText(std::string& out, int rule, std::string_view keyword);
