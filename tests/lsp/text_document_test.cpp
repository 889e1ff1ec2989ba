#include "text_document.h"

#include <gtest/gtest.h>

namespace {

TEST(TextDocument, EditsApplyExactly) {
  struct Case {
    std::string text;
    TextPosition start, end;
    std::string replacement;
    PositionEncoding encoding;
    std::string expected;
  };
  const auto u16 = PositionEncoding::Utf16;
  const auto u8 = PositionEncoding::Utf8;
  const Case cases[] = {
      {"abc\ndef", {1, 1}, {1, 2}, "X", u16, "abc\ndXf"},
      {"abc\r\ndef", {1, 0}, {1, 3}, "", u16, "abc\r\n"},                  // CR LF is one line end
      {"a\rb\r\nc\nd", {3, 0}, {3, 1}, "D", u16, "a\rb\r\nc\nD"},           // CR, CR LF and LF
      {"a\r\nb", {0, 1}, {1, 0}, "", u16, "ab"},                            // joining two lines
      {"\xc3\xa4x", {0, 1}, {0, 2}, "y", u16, "\xc3\xa4y"},                 // ä is one unit
      {"\xc3\xa4x", {0, 2}, {0, 3}, "y", u8, "\xc3\xa4y"},                  // and two bytes
      {"\xf0\x9f\x98\x80x", {0, 2}, {0, 3}, "y", u16, "\xf0\x9f\x98\x80y"},  // a pair: two units
      {"\xf0\x9f\x98\x80x", {0, 1}, {0, 1}, "y", u16, "y\xf0\x9f\x98\x80x"},  // inside a pair
      {"\xe2\x82\xac\xe2\x82\xac", {0, 1}, {0, 2}, "", u16, "\xe2\x82\xac"},
      {"ab", {0, 9}, {0, 99}, "!", u16, "ab!"},                             // past the line's end
      {"ab\ncd", {7, 0}, {9, 0}, "\nef", u16, "ab\ncd\nef"},                // past the last line
      {"abc", {0, 2}, {0, 1}, "X", u16, "abXc"},                            // end before start
      {"abc", {-1, -5}, {0, 1}, "X", u16, "Xbc"},
      {"", {0, 0}, {0, 0}, "x = 1", u16, "x = 1"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ApplyEdit(text, c.start, c.end, c.replacement, c.encoding);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(TextDocument, CharactersCountInTheEncoding) {
  const std::string line = "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80z";
  EXPECT_EQ(CharactersIn(line, line.size(), PositionEncoding::Utf16), 6);
  EXPECT_EQ(CharactersIn(line, line.size(), PositionEncoding::Utf8), 11);
  EXPECT_EQ(CharactersIn(line, 3, PositionEncoding::Utf16), 2);
  EXPECT_EQ(CharactersIn("\xff\xfe", 2, PositionEncoding::Utf16), 2);  // not UTF-8: a unit a byte
}

TEST(TextDocument, PositionsOfBytes) {
  struct Case {
    std::string text;
    std::size_t offset;
    PositionEncoding encoding;
    TextPosition expected;
  };
  const auto u16 = PositionEncoding::Utf16;
  const auto u8 = PositionEncoding::Utf8;
  const Case cases[] = {
      {"abc\ndef", 5, u16, {1, 1}},
      {"a\rb\r\nc\nd", 7, u16, {3, 0}},             // CR, CR LF and LF
      {"ab\r\ncd", 2, u16, {0, 2}},                 // at the CR
      {"ab\r\ncd", 3, u16, {0, 3}},                 // inside the CR LF: on the line it ends
      {"ab\r\ncd", 4, u16, {1, 0}},
      {"ab\n", 3, u16, {1, 0}},                      // the end, after a last line end
      {"ab", 9, u16, {0, 2}},                         // past the end
      {"", 0, u16, {0, 0}},
      {"x\n\xc3\xa4\xf0\x9f\x98\x80y", 8, u16, {1, 3}},  // a pair: two units
      {"x\n\xc3\xa4\xf0\x9f\x98\x80y", 8, u8, {1, 6}},
  };
  for (const Case& c : cases) {
    const TextPosition at = LineIndex(c.text).PositionAt(c.offset, c.encoding);
    EXPECT_EQ(at.line, c.expected.line) << c.text << " " << c.offset;
    EXPECT_EQ(at.character, c.expected.character) << c.text << " " << c.offset;
  }
  // The inverse of OffsetOf at each line's start and end and after a character of two bytes.
  const std::string text = "if x\r\n\xc3\xa4 = 1\rLoop, 3\n\n{";
  const LineIndex lines(text);
  for (const std::size_t offset : {0, 4, 6, 8, 12, 13, 20, 21, 22, 23}) {
    EXPECT_EQ(OffsetOf(text, lines.PositionAt(offset, u16), u16), offset) << offset;
  }
}

}  // namespace
