#pragma once

#include <string>
#include <string_view>

#include "utf16.h"

// UTF-8 to and from the wide strings of the Windows API.
inline std::wstring Widen(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string Narrow(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}
