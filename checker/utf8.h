#pragma once

#include <cstddef>
#include <string_view>

// The one UTF-8 decoder: every place that reads UTF-8 (display, UTF-16
// conversion, the settings file, patterns, editor positions) takes its
// characters from here.

// The character that starts at byte `at` of `text`: its code point and its
// length in bytes when `valid`; otherwise the byte at `at` starts none
// (a stray continuation byte, a bad lead byte, an overlong form, a
// surrogate, past U+10FFFF, or a sequence broken off), `length` is 1 and
// `cut` tells whether it was only broken off by the end of the text.
// `surrogates`: U+D800 to U+DFFF in their three-byte form count as
// characters, as UTF-16 text decoded without checks may hold them.
struct Utf8Char {
  char32_t cp = 0;
  std::size_t length = 1;
  bool valid = false;
  bool cut = false;
};
Utf8Char DecodeUtf8Sequence(std::string_view text, std::size_t at, bool surrogates);

// What a byte that starts a character above ASCII asks of those after it:
// the character's length in bytes (0 when it starts none), and the range
// its second byte must lie in, which rules out overlong forms, surrogates
// (unless `surrogates`) and what lies past U+10FFFF. The bytes after the
// second lie in 0x80 to 0xBF. For a reader that gets the bytes one at a time.
struct Utf8Lead {
  unsigned char length = 0;
  unsigned char lo = 0x80, hi = 0xBF;
};
Utf8Lead LeadOf(unsigned char b, bool surrogates = false);
// Inline for ASCII, which most of any script is.
inline Utf8Char DecodeUtf8(std::string_view text, std::size_t at, bool surrogates = false) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) return {b, 1, true, false};
  return DecodeUtf8Sequence(text, at, surrogates);
}
