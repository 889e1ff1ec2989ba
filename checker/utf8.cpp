/*
 * Decodes one character above ASCII. LeadOf turns the first byte into a length and a range for the
 * second, and DecodeUtf8Sequence holds the following bytes to them; every failure returns the
 * defaults, length 1 and not valid.
 */
#include "utf8.h"

Utf8Lead LeadOf(unsigned char b, bool surrogates) {
  Utf8Lead lead;
  if (b >= 0xC2 && b <= 0xDF) {
    lead.length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    lead.length = 3;
    if (b == 0xE0) lead.lo = 0xA0;
    if (b == 0xED && !surrogates) lead.hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    lead.length = 4;
    if (b == 0xF0) lead.lo = 0x90;
    if (b == 0xF4) lead.hi = 0x8F;
  }
  return lead;
}

Utf8Char DecodeUtf8Sequence(std::string_view text, std::size_t at, bool surrogates) {
  Utf8Char c;
  const auto b = static_cast<unsigned char>(text[at]);
  const Utf8Lead lead = LeadOf(b, surrogates);
  if (lead.length == 0) return c;
  const std::size_t length = lead.length;
  const unsigned char lo = lead.lo, hi = lead.hi;
  // Strips the length bits from the lead: E2 82 AC starts with 2, then grows to 0x82 and 0x20AC.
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
