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

}  // namespace
