#pragma once

#include <string>
#include <string_view>

// Windows speaks UTF-16 and the program UTF-8. Both directions keep a lone
// surrogate, as Windows file names may hold one, by writing it in UTF-8's
// three-byte form, so that any name survives the round trip.

// Text that is not valid UTF-8 is taken as Windows-1252 as a whole, as the
// report's lines are shown.
std::u16string Utf8ToUtf16(std::string_view text);

std::string Utf16ToUtf8(std::u16string_view text);
