/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Towards UTF-16, a single invalid
 * sequence discards the partial result and sends the whole text through DisplayText for a second
 * decode.
 */
#include "utf16.h"

#include <cstdint>
#include <optional>

#include "display_text.h"
#include "utf8.h"

namespace {

// Decodes UTF-8, surrogates allowed; empty at the first invalid sequence.
std::optional<std::u16string> Utf8AsUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any result, as no UTF-8 sequence has fewer bytes than its UTF-16 form has units.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = DecodeUtf8(s, i, true);
    if (!c.valid) return std::nullopt;
    if (c.cp >= 0x10000) {
      // U+1F600 leaves v = 0xF600, which splits into 0xD83D and 0xDE00.
      const char32_t v = c.cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(c.cp);
    }
    i += c.length;
  }
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  if (auto decoded = Utf8AsUtf16(text)) return *std::move(decoded);
  // The result is dereferenced unchecked, so DisplayText must return valid UTF-8.
  return *Utf8AsUtf16(DisplayText(text));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    // A surrogate without its partner, even as the last unit, fails this test and is encoded
    // alone.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}
