#include "rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "source_text.h"

namespace {

// docs/rules.md heads each rule with its name (in any case) and shows its report line as
// the report writes it.
TEST(Rules, TheDocumentsDescribeEachRuleAsTheTableHasIt) {
  const std::string docs = SourceText("docs/rules.md");
  ASSERT_FALSE(docs.empty());
  for (const Rule& rule : kRules) {
    const std::string n = std::to_string(rule.number);
    // The pitfalls are "Rule N", the rest go by their code.
    const bool pitfall = IsRuleNumber(rule.number);
    EXPECT_EQ(rule.code, pitfall ? "pitfall-" + n : std::string("unused-ignore"));
    // The heading as a sentence's part: "unbraced block", "IF without".
    const std::string head = pitfall ? "## Rule " + n + ": " : "## " + std::string(rule.code) + ": ";
    const std::size_t at = docs.find(head);
    ASSERT_NE(at, std::string::npos) << n;
    const std::size_t from = at + head.size();
    std::string heading = docs.substr(from, docs.find('\n', from) - from), name = rule.name;
    for (char& c : heading) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(heading, name);
    EXPECT_NE(docs.find("    Line N: " + RuleText(rule.number, "IF") + "\n"), std::string::npos) << n;
  }
}

// Every place that names rules takes a number or a code, the code in any
// case; numbers are the pitfalls' only.
TEST(Rules, ANameIsANumberOrACode) {
  const std::pair<const char*, int> cases[] = {
      {"2", 2}, {"6", 6}, {"pitfall-2", 2}, {"PITFALL-6", 6}, {"unused-ignore", kUnusedIgnore},
      {"Unused-Ignore", kUnusedIgnore}, {"0", 0}, {"7", 0}, {"02", 0}, {"+2", 0}, {" 2", 0},
      {"pitfall-0", 0}, {"pitfall-7", 0}, {"pitfall-2x", 0}, {"pitfall", 0}, {"", 0}, {"unused", 0},
  };
  for (const auto& [name, rule] : cases) EXPECT_EQ(RuleNamed(name), rule) << name;
}

}  // namespace
