/*
 * Turns the rule table into wording for reports and help, and turns rule names typed by users back
 * into numbers. Everything is derived from kRules, and RuleOf does not check its argument, so a
 * rule number passed in must already be in the table.
 */
#include "rules.h"

#include <charconv>
#include <iterator>

#include "line_scan.h"

void AppendRuleText(std::string& out, int rule, std::string_view keyword) {
  const Rule& r = RuleOf(rule);
  out += r.text;
  // Rule 1 with keyword LOOP starts as "LOOP" in quotes, the closing quote coming from textAfter;
  // other rules ignore the keyword.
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
  int number = 0;
  // Input such as "2x" or an overflowing number fails the test below, matches no code either and
  // gives 0.
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // Numbers as they are written: no sign, no leading zero.
  if (!name.empty() && name[0] != '0' && error == std::errc() && end == name.data() + name.size())
    return IsRuleNumber(number) ? number : 0;
  for (const Rule& rule : kRules)
    if (UpperAscii(name) == UpperAscii(rule.code)) return rule.number;
  return 0;
}

std::string RuleNamesHelp(bool withUnusedIgnore) {
  // The pitfalls' numbers in runs: "1 to 6", "1 to 6, 8".
  std::string numbers, codes;
  for (int first = 1; first <= kRuleTableSize; ++first) {
    if (!IsRuleNumber(first)) continue;
    // With the present table the run from 1 stops at 6, since 7 is unused-ignore.
    int last = first;
    while (IsRuleNumber(last + 1)) ++last;
    // Taken before numbers grows, so that both lists get the same separator.
    const std::string separator = numbers.empty() ? "" : ", ";
    numbers += separator + std::to_string(first);
    codes += separator + RuleOf(first).code;
    if (last > first) {
      numbers += " to " + std::to_string(last);
      codes += std::string(" to ") + RuleOf(last).code;
    }
    first = last;
  }
  std::string text = numbers + ", " + codes;
  if (withUnusedIgnore) text += " or " + std::string(RuleOf(kUnusedIgnore).code);
  return text;
}

std::string RuleCountInWords() {
  static constexpr const char* kWords[] = {"no",    "one",  "two", "three",  "four",   "five",   "six",
                                           "seven", "eight", "nine", "ten", "eleven", "twelve"};
  // Past twelve the count is written in digits.
  return kRuleCount < static_cast<int>(std::size(kWords)) ? kWords[kRuleCount] : std::to_string(kRuleCount);
}
