#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each kind of sequence, well-formed or not, at the start of the text.
TEST(Utf8, DecodesWhatIsWellFormedAndNothingElse) {
  struct Case {
    std::string text;
    bool surrogates;
    char32_t cp;  // when valid
    std::size_t length;
    bool valid, cut;
  } cases[] = {
      {"a", false, U'a', 1, true, false},
      {"\xC3\xA9", false, U'\u00E9', 2, true, false},
      {"\xE2\x82\xAC", false, U'\u20AC', 3, true, false},
      {"\xF0\x9F\x98\x80", false, U'\U0001F600', 4, true, false},
      {"\xF4\x8F\xBF\xBF", false, U'\U0010FFFF', 4, true, false},
      {"\xC0\x80", false, 0, 1, false, false},          // overlong
      {"\xE0\x9F\xBF", false, 0, 1, false, false},      // overlong
      {"\xF0\x8F\xBF\xBF", false, 0, 1, false, false},  // overlong
      {"\xF4\x90\x80\x80", false, 0, 1, false, false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false, 0, 1, false, false},
      {"\x80", false, 0, 1, false, false},              // a stray continuation byte
      {"\xED\xA0\x80", false, 0, 1, false, false},      // a surrogate
      {"\xED\xA0\x80", true, 0xD800, 3, true, false},   // ... where they count
      {"\xE2\x82", false, 0, 1, false, true},           // broken off by the end
      {"\xF0\x9F\x98", false, 0, 1, false, true},
      {"\xE2\x28\xA1", false, 0, 1, false, false},      // broken off by another byte
  };
  for (const Case& c : cases) {
    const Utf8Char got = DecodeUtf8(c.text, 0, c.surrogates);
    EXPECT_EQ(got.valid, c.valid) << c.text;
    EXPECT_EQ(got.length, c.length) << c.text;
    EXPECT_EQ(got.cut, c.cut) << c.text;
    if (c.valid) {
      EXPECT_EQ(got.cp, c.cp) << c.text;
    }
  }
}

}  // namespace
