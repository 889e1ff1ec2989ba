#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One finding of the checker. The views point into the line being checked
// and are valid only while the finding is being reported.
struct Finding {
  std::int64_t line = 0;      // 1-based physical line number
  int rule = 0;               // 1 to 6
  std::string_view keyword;   // the block's keyword for rule 1, empty otherwise
  std::string_view snippet;   // the trimmed line, at most 200 bytes
  bool snippetCutInCharacter = false;  // the 200-byte cut split a UTF-8 character
  // The line from its first byte to the end of its statement (before a
  // comment and trailing blanks); the snippet lies within it.
  std::string_view statement;
};

// The rule's text as the report shows it, with its leading ": ".
std::string RuleText(int rule, std::string_view keyword);
void AppendRuleText(std::string& out, int rule, std::string_view keyword);

// "Line N" + rule text + "   ==> " + snippet.
std::string FormatFinding(const Finding& finding);
void AppendFinding(std::string& out, const Finding& finding);

// The rules whose findings are reported, one bit per rule (bit 0 is rule 1).
using RuleSet = unsigned;
inline constexpr RuleSet kAllRules = 0x3f;
constexpr bool HasRule(RuleSet rules, int rule) { return (rules >> (rule - 1)) & 1u; }
