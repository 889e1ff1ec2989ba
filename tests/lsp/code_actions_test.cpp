#include "code_actions.h"

#include <gtest/gtest.h>

namespace {

// The quick fix's edit, applied to the text; the text as it was when there is none.
std::string Fixed(std::string text, std::int64_t line, int rule) {
  const std::optional<TextEdit> edit = IgnoreNextLineEdit(text, line, rule, PositionEncoding::Utf16);
  if (edit) ApplyEdit(text, edit->start, edit->end, edit->newText, PositionEncoding::Utf16);
  return text;
}

TEST(IgnoreNextLineEdit, WritesTheCommentAboveTheLine) {
  struct Case {
    const char* text;
    std::int64_t line;
    int rule;
    const char* fixed;
  } cases[] = {
      {"x = 1\n", 0, 2, "; ahk-pitfalls: ignore-next-line pitfall-2\nx = 1\n"},
      {"if (a)\n\t  x = 1\r\ny := 2\r\n", 1, 2,
       "if (a)\n\t  ; ahk-pitfalls: ignore-next-line pitfall-2\r\n\t  x = 1\r\ny := 2\r\n"},
      {"a := 1\r\nx = 1", 1, 2, "a := 1\r\n; ahk-pitfalls: ignore-next-line pitfall-2\r\nx = 1"},
      // A comment there takes the rule too; one that has it needs nothing.
      {"  ; ahk-pitfalls: ignore-next-line pitfall-3  \nif x = 1\n", 1, 2,
       "  ; ahk-pitfalls: ignore-next-line pitfall-3, pitfall-2  \nif x = 1\n"},
      {"; ahk-pitfalls: ignore-next-line pitfall-2\nx = 1\n", 1, 2, "; ahk-pitfalls: ignore-next-line pitfall-2\nx = 1\n"},
      // A comment at the end of the line above is not one of its own.
      {"a := 1 ; ahk-pitfalls: ignore-next-line pitfall-3\nx = 1\n", 1, 2,
       "a := 1 ; ahk-pitfalls: ignore-next-line pitfall-3\n; ahk-pitfalls: ignore-next-line pitfall-2\nx = 1\n"},
      // Nothing within a continuation section, its two ends included.
      {"t =\n(\nx = 1\n)\nx = 1\n", 1, 2, "t =\n(\nx = 1\n)\nx = 1\n"},
      {"t =\n(\nx = 1\n)\nx = 1\n", 2, 2, "t =\n(\nx = 1\n)\nx = 1\n"},
      {"t =\n  (\nx = 1\n  ) + 1\nx = 1\n", 3, 2, "t =\n  (\nx = 1\n  ) + 1\nx = 1\n"},
      {"t =\n(\nx = 1\n)\nx = 1\n", 4, 2, "t =\n(\nx = 1\n)\n; ahk-pitfalls: ignore-next-line pitfall-2\nx = 1\n"},
      {"x = 1\n", 5, 2, "x = 1\n"},  // past the end
  };
  for (const Case& c : cases) EXPECT_EQ(Fixed(c.text, c.line, c.rule), c.fixed) << c.text;
}

// The ignore-file comment goes on a line of its own at the top, or takes
// the rule into the one there.
TEST(IgnoreFileEdit, WritesTheCommentAtTheTop) {
  const struct {
    const char* text;
    int rule;
    const char* fixed;
  } cases[] = {
      {"x = 1\r\nLoop, 3\r\n", 2, "; ahk-pitfalls: ignore-file pitfall-2\r\nx = 1\r\nLoop, 3\r\n"},
      {"x = 1", 2, "; ahk-pitfalls: ignore-file pitfall-2\nx = 1"},
      {"; ahk-pitfalls: ignore-file pitfall-4 \nx = 1\n", 2, "; ahk-pitfalls: ignore-file pitfall-4, pitfall-2 \nx = 1\n"},
      {"; ahk-pitfalls: ignore-file pitfall-2\nx = 1\n", 2, "; ahk-pitfalls: ignore-file pitfall-2\nx = 1\n"},
      {"(\nx = 1\n)\n", 2, "(\nx = 1\n)\n"},  // a section's first line keeps its place
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    if (const auto edit = IgnoreFileEdit(text, c.rule, PositionEncoding::Utf16))
      ApplyEdit(text, edit->start, edit->end, edit->newText, PositionEncoding::Utf16);
    EXPECT_EQ(text, c.fixed) << c.text;
  }
}

// The column of the added name counts as the client counts.
TEST(IgnoreNextLineEdit, CountsInTheClientsUnits) {
  const std::string text = "; ahk-pitfalls: ignore-next-line pitfall-3 \xf0\x9f\x98\x80\nx = 1\n";
  EXPECT_EQ(IgnoreNextLineEdit(text, 1, 2, PositionEncoding::Utf16)->start.character, 45);
  EXPECT_EQ(IgnoreNextLineEdit(text, 1, 2, PositionEncoding::Utf8)->start.character, 47);
}

}  // namespace
