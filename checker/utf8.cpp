#include "utf8.h"

Utf8Char DecodeUtf8Sequence(std::string_view text, std::size_t at, bool surrogates) {
  Utf8Char c;
  const auto b = static_cast<unsigned char>(text[at]);
  // The length a lead byte gives, and the range its second byte must lie
  // in, which rules out overlong forms, surrogates and what lies past
  // U+10FFFF.
  std::size_t length;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED && !surrogates) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return c;
  }
  char32_t cp = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= text.size()) {
      c.cut = true;
      return c;
    }
    const auto next = static_cast<unsigned char>(text[at + k]);
    if (next < (k == 1 ? lo : 0x80) || next > (k == 1 ? hi : 0xBF)) return c;
    cp = (cp << 6) | (next & 0x3F);
  }
  c.cp = cp;
  c.length = length;
  c.valid = true;
  return c;
}
