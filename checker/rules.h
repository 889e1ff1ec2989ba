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
  // when asked for.
  kUnusedIgnore,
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

// The pitfalls are rules 1 to kRuleCount; the table holds one more entry,
// for the findings of unused ignore comments.
inline constexpr int kRuleCount = 6;
inline constexpr int kRuleTableSize = kRuleCount + 1;
extern const Rule kRules[kRuleTableSize];

// The rule numbered `number`, which must be in the table.
inline const Rule& RuleOf(int number) { return kRules[number - 1]; }
constexpr bool IsRuleNumber(std::int64_t number) { return number >= 1 && number <= kRuleCount; }

// The rules whose findings are reported, one bit per pitfall (bit 0 is rule 1).
using RuleSet = unsigned;
inline constexpr RuleSet kAllRules = (1u << kRuleCount) - 1;
constexpr bool HasRule(RuleSet rules, int rule) { return (rules >> (rule - 1)) & 1u; }
constexpr RuleSet Without(RuleSet rules, int rule) { return rules & ~(1u << (rule - 1)); }
// The pitfalls and unused-ignore: what a list of disabled rules may name.
inline constexpr RuleSet kEveryRule = kAllRules | (1u << (kUnusedIgnore - 1));

// The rule a name stands for, wherever rules are named (options, settings,
// comments): its number ("2") or its code ("pitfall-2", "unused-ignore"),
// the code in any case; 0 for a name that is none. Numbers are the
// pitfalls' alone.
int RuleNamed(std::string_view name);

// What a list of rule names takes, for messages: "1 to 6, pitfall-1 to pitfall-6".
std::string RuleNamesHelp(bool withUnusedIgnore);

// The rule's text as the report shows it after "Line N: ", with `keyword`
// in it for a rule that names the block's keyword.
std::string RuleText(int rule, std::string_view keyword);
void AppendRuleText(std::string& out, int rule, std::string_view keyword);
