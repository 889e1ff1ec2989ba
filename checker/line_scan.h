#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "char_sets.h"

// 1-based position of the next byte to examine; 0 once the end of the line
// was reached. 64 bits so that no line is too long to scan.
using Cursor = std::int64_t;

// A run that reaches the end of the line yields at most this many bytes.
inline constexpr std::size_t kMaxRunAtEnd = 255;
// Findings quote at most this many bytes of their line.
inline constexpr std::size_t kMaxSnippet = 200;

// Cuts the line at its first semicolon, then drops trailing bytes below 33.
std::string_view NormaliseLine(std::string_view raw);

// The normalised line without its leading bytes below 33, at most 200 bytes.
std::string_view SnippetOf(std::string_view normalised);

// Takes the run of members of `set` that starts at `cursor` and moves the
// cursor to the first non-member, or to 0 when the run reaches the end.
std::string_view TakeRun(Cursor& cursor, std::string_view line, const CharSet& set);

// Whether the byte at 1-based `pos` belongs to `set`; false outside the line.
bool IsCharAt(Cursor pos, std::string_view line, const CharSet& set);

// Columns of the first `count` bytes: 1 per space, `tabWidth` per other byte.
std::int64_t IndentWidth(std::string_view line, std::int64_t count, std::int32_t tabWidth);

// ASCII-only upper-casing; other bytes are left as they are.
std::string UpperAscii(std::string_view s);
