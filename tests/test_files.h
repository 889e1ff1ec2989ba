#pragma once

#include <string>
#include <string_view>

#include "source_text.h"
#include "utf16.h"

// `utf8` as Notepad's "Unicode" saves it: UTF-16 with a byte order mark,
// little-endian, or big-endian ("Unicode big endian").
inline std::string Utf16File(std::string_view utf8, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += littleEndian ? low : high;
    out += littleEndian ? high : low;
  }
  return out;
}
