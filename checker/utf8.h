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
// Inline for ASCII, which most of any script is.
inline Utf8Char DecodeUtf8(std::string_view text, std::size_t at, bool surrogates = false) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) return {b, 1, true, false};
  return DecodeUtf8Sequence(text, at, surrogates);
}
