#include "display_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayText, KeepsUtf8AndDecodesWindows1252) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"caf\xe9", "caf\xc3\xa9"},                 // é in Windows-1252
      {"\x80 \x93q\x94", "\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d"},
      {"\x81", "\xc2\x81"},                      // unassigned: the C1 control
      {"\xc3\xa9\xe9", "\xc3\x83\xc2\xa9\xc3\xa9"},  // one bad byte: the whole text is 1252
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},  // a surrogate is not UTF-8
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},          // nor an overlong form
      // Past 8 bytes of ASCII, which are passed over a word at a time: a
      // character across a word's end, a bad byte in the second word.
      {"1234567\xc3\xa9 and more text", "1234567\xc3\xa9 and more text"},
      {"12345678 caf\xe9 12345678", "12345678 caf\xc3\xa9 12345678"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(DisplayText(bytes), shown) << bytes;
}

TEST(DisplayText, DropsACharacterCutAtTheEnd) {
  EXPECT_EQ(DisplayText("==> caf\xc3", true), "==> caf");
  EXPECT_EQ(DisplayText("==> 12345678\xc3", true), "==> 12345678");
  EXPECT_EQ(DisplayText("==> \xe2\x82", true), "==> ");
  EXPECT_EQ(DisplayText("==> \xf0\x9f\x98", true), "==> ");
  // Not cut, or broken before the end: that is Windows-1252.
  EXPECT_EQ(DisplayText("==> caf\xc3"), "==> caf\xc3\x83");
  EXPECT_EQ(DisplayText("\xe2\x82 x", true), "\xc3\xa2\xe2\x80\x9a x");
  EXPECT_EQ(DisplayText("\xe9t\xc3", true), "\xc3\xa9t\xc3\x83");
}

}  // namespace
