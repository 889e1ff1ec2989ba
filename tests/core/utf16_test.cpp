#include "utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, RoundTrips) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"a.ahk", u"a.ahk"},
      {"Pr\xc3\xbc" "fung \xc3\xa4\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac.ahk", u"Prüfung ä€ 日本.ahk"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},   // outside the BMP: a surrogate pair
      {"\xed\xa0\x80x", std::u16string{0xD800, u'x'}},  // a lone surrogate, as Windows allows
      {"\xed\xbf\xbf", std::u16string{0xDFFF}},
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16) << utf8;
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8) << utf8;
  }
}

TEST(Utf16, TextThatIsNotUtf8IsWindows1252) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"J\xf6rg\\x.ahk", u"Jörg\\x.ahk"},
      {"\x80 \xe9\xc3\xa9", u"€ éÃ©"},  // one bad byte makes the whole text Windows-1252
      {"\xc3", u"Ã"},                   // cut short
      {"\xc0\x80", u"À€"},              // overlong
      {"\xf4\x90\x80\x80", u"ô\u0090€€"},   // beyond U+10FFFF
  };
  for (const auto& [bytes, utf16] : cases) EXPECT_EQ(Utf8ToUtf16(bytes), utf16) << bytes;
}

}  // namespace
