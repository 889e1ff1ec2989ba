#include "line_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RunCase {
  const char* line;
  Cursor start;
  const CharSet* set;
  std::string run;
  Cursor cursorAfter;
};

TEST(TakeRun, TakesRunsAndMovesTheCursor) {
  const RunCase cases[] = {
      {"   if", 1, &BlankChars, "   ", 4},         // rests on the first non-member
      {"(a)", 1, &IdentChars, "", 1},              // not a member: cursor stays
      {"abc", 1, &IdentChars, "abc", 0},           // runs to the end
      {"abc", 0, &IdentChars, "", 0},              // already at the end
      {"abc", 4, &IdentChars, "", 0},              // one past the last byte
      {"abc", -3, &IdentChars, "", 0},             // never a valid position
      {"max = 3", 1, &IdentChars, "max", 4},       // x belongs to identifiers
      {"IfWinExist, a", 1, &IdentChars, "IfWinExist", 11},
      {"a%b_9%(", 1, &IdentChars, "a%b_9%", 7},
      {"x \t y", 2, &BlankChars, " \t ", 5},
      {"Loop {", 5, &BlankChars, " ", 6},
  };
  for (const RunCase& c : cases) {
    Cursor cursor = c.start;
    EXPECT_EQ(TakeRun(cursor, c.line, *c.set), c.run) << c.line << " from " << c.start;
    EXPECT_EQ(cursor, c.cursorAfter) << c.line << " from " << c.start;
  }
}

TEST(TakeRun, RunToTheEndYieldsAtMost255Bytes) {
  const std::string line = "x" + std::string(299, 'a');
  Cursor cursor = 1;
  EXPECT_EQ(TakeRun(cursor, line, IdentChars), line.substr(0, 255));
  EXPECT_EQ(cursor, 0);

  // A run that stops before the end is not cut.
  const std::string stopped = line + "(";
  cursor = 1;
  EXPECT_EQ(TakeRun(cursor, stopped, IdentChars), line);
  EXPECT_EQ(cursor, 301);
}

// The 16-bytes-at-a-time runs hold to the sets' own lists, for every byte
// and every place of the run's end, and stop at the end of the line.
TEST(TakeRun, FastRunsOnPaddedLinesMatchTheSets) {
  for (const CharSet* set : {&BlankChars, &IdentChars}) {
    const char member = set == &BlankChars ? '\t' : 'q';
    for (int b = 0; b < 256; ++b) {
      for (std::size_t at : {0u, 5u, 15u, 16u, 17u, 40u}) {
        std::string line(48, member);
        line[at] = static_cast<char>(b);
        const std::string padded = line + std::string(16, '\0');
        const std::string_view view(padded.data(), line.size());
        Cursor plain = 1, fast = 1;
        const std::string_view want = TakeRun(plain, view, *set);
        const std::string_view got = set == &BlankChars ? TakeBlanks(fast, view) : TakeIdent(fast, view);
        EXPECT_EQ(got.size(), want.size()) << b << " at " << at;
        EXPECT_EQ(fast, plain) << b << " at " << at;
      }
    }
  }
}

TEST(IsCharAt, TestsOnlyPositionsInsideTheLine) {
  EXPECT_FALSE(IsCharAt(0, "{", LoopFollowers));
  EXPECT_TRUE(IsCharAt(1, "{", LoopFollowers));
  EXPECT_FALSE(IsCharAt(2, "{", LoopFollowers));
  EXPECT_TRUE(IsCharAt(3, "a 5", LoopFollowers));
  EXPECT_FALSE(IsCharAt(2, "a,5", LoopFollowers));
}

TEST(NormaliseLine, CutsAtTheFirstSemicolonAndTrimsTheEnd) {
  const std::pair<std::string, std::string> cases[] = {
      {"MsgBox, one;two", "MsgBox, one"},
      {"x := \"a;b\"", "x := \"a"},  // quotes do not protect a semicolon
      {"x = 5 ; note", "x = 5"},
      {"  \t  ", ""},
      {"; comment", ""},
      {"   ;indented comment", ""},
      {std::string("ab\x01\x1f \t\0", 7), "ab"},
      {"ab\x7f", "ab\x7f"},       // DEL is not trimmed
      {"  lead", "  lead"},       // leading blanks stay
      {"caf\xc3\xa9 ", "caf\xc3\xa9"},  // high bytes are kept
  };
  for (const auto& [raw, normalised] : cases) EXPECT_EQ(NormaliseLine(raw), normalised) << raw;
}

TEST(SnippetOf, TrimsTheStartAndKeeps200Bytes) {
  EXPECT_EQ(SnippetOf(" \t\x01x = 5"), "x = 5");
  const std::string longLine = "\t" + std::string(150, 'a') + std::string(150, 'b');
  EXPECT_EQ(SnippetOf(longLine), std::string(150, 'a') + std::string(50, 'b'));
}

TEST(IndentWidth, CountsTabsAsTabWidthColumns) {
  EXPECT_EQ(IndentWidth("\t\t x", 3, 4), 9);
  EXPECT_EQ(IndentWidth("\t\t x", 3, 2), 5);
  EXPECT_EQ(IndentWidth(" \t x", 3, 0), 2);
  EXPECT_EQ(IndentWidth("\tx", 0, 4), 0);
  EXPECT_EQ(IndentWidth("    x", 4, 8), 4);
  EXPECT_EQ(IndentWidth("\t\t", 2, 2147483647), 2 * 2147483647LL);  // no overflow
}

TEST(UpperAscii, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("IfWinExist_%9"), "IFWINEXIST_%9");
  EXPECT_EQ(UpperAscii("\xe9t\xc3\xa9"), "\xe9T\xc3\xa9");
}

}  // namespace

// Leading spaces and tabs go, eight bytes at a time or one, and nothing
// else does: a byte next to a blank in value (0x08, 0x21, 0xA0) stays.
TEST(TrimBlanks, DropsLeadingBlanksAndTrailingControlBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"        ", ""},
      {" \t \t \t \t \t x", "x"},
      {"        x = 1  \r", "x = 1"},
      {"       \x08x", "\x08x"},
      {"        \x08x", "\x08x"},
      {"\t\t\t\t\t\t\t\t\t!", "!"},
      {"   \xa0   x", "\xa0   x"},
      {"       \x21", "\x21"},
      {"x       ", "x"},
      {std::string(17, ' ') + "a b", "a b"},
  };
  for (const auto& [line, trimmed] : cases) EXPECT_EQ(TrimBlanks(line), trimmed) << line;
}
