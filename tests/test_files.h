#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "utf16.h"

// A file of the source tree, such as examples/sample.ahk. Under Wine the
// build machine's root is drive Z:.
inline std::string SourceText(const std::string& path) {
#ifdef _WIN32
  std::ifstream in("Z:" AHK_SOURCE_DIR "/" + path, std::ios::binary);
#else
  std::ifstream in(AHK_SOURCE_DIR "/" + path, std::ios::binary);
#endif
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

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
