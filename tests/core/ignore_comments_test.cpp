#include "ignore_comments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_script.h"
#include "text_source.h"
#include "../scan_ignore_comments.h"

namespace {

// Whether the quick look finds the mark in the raw script, UTF-16 decoded.
bool MayHoldIgnoreComments(ByteSource& source) {
  TextSource text(source);
  return FindCommentMarks(ReadAll(text)).any;
}
bool MayHoldIgnoreComments(std::string_view bytes) {
  MemorySource source(bytes);
  return MayHoldIgnoreComments(source);
}

IgnoreComments Scan(const std::string& script) {
  MemorySource source(script);
  ScriptReader reader(source);
  return ScanIgnoreComments(reader);
}

// Each form, in any case, with several rules or none; what it accepts, by
// line and rule.
TEST(IgnoreComments, EachFormAcceptsItsLinesAndRules) {
  struct Case {
    std::string script;
    std::vector<std::pair<std::int64_t, int>> accepted, kept;
  };
  const Case cases[] = {
      {"x = 1 ; ahk-pitfalls: ignore pitfall-2\nx = 1\n", {{1, 2}}, {{1, 3}, {2, 2}}},
      {"if x ; AHK-PITFALLS: IGNORE PITFALL-3,pitfall-6\n", {{1, 3}, {1, 6}}, {{1, 2}}},
      {"if x ;ahk-pitfalls:ignore pitfall-3 pitfall-1\n", {{1, 3}, {1, 1}}, {{1, 2}}},
      {"if x ; ahk-pitfalls: ignore\n", {{1, 1}, {1, 6}}, {{2, 1}}},
      {"  ; ahk-pitfalls: ignore-next-line pitfall-3\nif x\nif x\n", {{2, 3}}, {{1, 3}, {3, 3}, {2, 2}}},
      {"\t; Ahk-Pitfalls: Ignore-File pitfall-4\nx = 1\n", {{1, 4}, {900, 4}}, {{2, 2}}},
      {"; ahk-pitfalls: ignore-file\n", {{5, 1}, {7, 6}}, {}},
      {"\xEF\xBB\xBF; ahk-pitfalls: ignore-file pitfall-2\n", {{3, 2}}, {{3, 3}}},  // after a byte order mark
      // Not ours, or not where it counts.
      {"; ahk-pitfalls ignore pitfall-2\nx = 1\n", {}, {{1, 2}, {2, 2}}},
      {"x = 1 ; see ahk-pitfalls: ignore pitfall-2\n", {}, {{1, 2}}},
      {"x = 1 ; ahk-pitfalls: ignore-next-line pitfall-2\nx = 1\n", {}, {{1, 2}, {2, 2}}},
      {"\n; a\nx = 1\n; ahk-pitfalls: ignore-file pitfall-2\n", {}, {{3, 2}}},  // past the head
      // A comment block is part of the head, as v1 reads it.
      {"/* a script\n  x = 1\n*/\n; ahk-pitfalls: ignore-file pitfall-2\nx = 1\n", {{5, 2}}, {{5, 3}}},
      {"/* one line */\n; ahk-pitfalls: ignore-file pitfall-2\nx = 1\n", {{3, 2}}, {}},
      {"/**/\nx = 1\n; ahk-pitfalls: ignore-file pitfall-2\n", {}, {{2, 2}}},  // "/**/" is a block of one line
      // The first ';' starts the comment, as for the rules, also in a string.
      {"x = \"a;b\" ; ahk-pitfalls: ignore\n", {}, {{1, 2}}},
  };
  for (const Case& c : cases) {
    const IgnoreComments found = Scan(c.script);
    for (const auto& [line, rule] : c.accepted) EXPECT_TRUE(found.Accepts(line, rule)) << c.script << line << rule;
    for (const auto& [line, rule] : c.kept) EXPECT_FALSE(found.Accepts(line, rule)) << c.script << line << rule;
  }
}

// A comment accepts the rules it names, by number or code; one that is
// misplaced or names no rule accepts nothing, and is kept so.
TEST(IgnoreComments, WhatCannotBeReadIsToldAndAcceptsNothing) {
  const IgnoreComments found = Scan(
      "x = 1 ; ahk-pitfalls: ignore pitfall-2, pitfall-9, nothing, 3\n"
      "; ahk-pitfalls: except pitfall-2\n"
      "x = 1 ; ahk-pitfalls: ignore-file pitfall-2\n"
      "x = 1 ; ahk-pitfalls: ignore pitfall-7 0\n");
  EXPECT_TRUE(found.Accepts(1, 2));
  EXPECT_TRUE(found.Accepts(1, 3));
  EXPECT_FALSE(found.Accepts(3, 2));
  EXPECT_FALSE(found.Accepts(4, 2));
  using W = std::pair<std::int64_t, std::string>;
  EXPECT_EQ(found.warnings, (std::vector<W>{
      {1, "unknown rule 'pitfall-9' in an ahk-pitfalls comment"},
      {1, "unknown rule 'nothing' in an ahk-pitfalls comment"},
      {2, "not an ahk-pitfalls comment: ignore, ignore-next-line or ignore-file was expected; it accepts nothing"},
      {3, "ignore-file counts only on a comment line of its own; it accepts nothing"},
      {4, "unknown rule 'pitfall-7' in an ahk-pitfalls comment"},
      {4, "unknown rule '0' in an ahk-pitfalls comment; it accepts nothing"}}));
  ASSERT_EQ(found.comments.size(), 4u);
  EXPECT_EQ(found.comments[0].rules, 0b110u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(found.comments[i].rules, 0u) << i;
}

// The quick look finds a comment wherever the reads cut it, in any case and
// in UTF-16, and finds none in scripts without one.
TEST(IgnoreComments, AQuickLookFindsTheComments) {
  const std::string mark = "; Ahk-Pitfalls: ignore";
  for (const std::size_t at : {0u, 100u, 65536u - 40, 65536u - 8, 65536u - 1, 65536u + 3, 200000u}) {
    std::string script(at, 'x');
    script += mark + "\n" + std::string(1000, 'y');
    MemorySource source(script);
    EXPECT_TRUE(MayHoldIgnoreComments(source)) << at;
    EXPECT_TRUE(MayHoldIgnoreComments(std::string_view(script))) << at;
  }
  std::string utf16 = "\xFF\xFE";
  for (const char c : mark) utf16 += std::string{c, '\0'};
  MemorySource wide(utf16);
  EXPECT_TRUE(MayHoldIgnoreComments(wide));
  EXPECT_TRUE(MayHoldIgnoreComments(std::string_view(utf16)));
  for (const std::string& script : {std::string(), std::string(";"), std::string("x := 1 ; ahk-pitfalls ignore\n"),
                                   std::string(200000, ';') + "ahk-pitfalls"}) {
    MemorySource source(script);
    EXPECT_FALSE(MayHoldIgnoreComments(source)) << script.substr(0, 40);
    EXPECT_FALSE(MayHoldIgnoreComments(std::string_view(script))) << script.substr(0, 40);
    // Unlooked, a mark may be anywhere; the head reads the same.
    EXPECT_TRUE(FindCommentMarks(script, nullptr, false).any);
  }
  const std::string head = "; ahk-pitfalls: ignore-file pitfall-2\nx = 1\n";
  EXPECT_EQ(FindCommentMarks(head, nullptr, false).fileRules, FindCommentMarks(head).fileRules);
  EXPECT_EQ(FindCommentMarks(head, nullptr, false).headLines, FindCommentMarks(head).headLines);
}

// The sink marks what a comment accepts and counts the rest; a UTF-16
// script's comments count as well.
TEST(IgnoreComments, TheSinkMarksAcceptedFindings) {
  const std::string script = "x = 1 ; ahk-pitfalls: ignore pitfall-2\nif x\n";
  struct Seen : ReportSink {
    void Clear() override {}
    void AddLine(const std::string&) override {}
    void AddFinding(const Finding& f) override { ignored.push_back(f.accepted == Finding::Accepted::ByComment); }
    bool TakesAccepted() const override { return true; }
    std::vector<bool> ignored;
  } seen;
  IgnoringSink sink(seen, FindCommentMarks(script));
  MemorySource source(script);
  ScriptReader reader(source);
  EXPECT_EQ(CheckScript(reader, sink, 4), 2);
  EXPECT_EQ(seen.ignored, (std::vector<bool>{true, false}));
  EXPECT_EQ(sink.reported, 1);

  std::string utf16 = "\xFF\xFE";
  for (const char c : script) utf16 += std::string{c, '\0'};
  EXPECT_TRUE(Scan(utf16).Accepts(1, 2));
}

}  // namespace
