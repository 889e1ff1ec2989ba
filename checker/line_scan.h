#pragma once

#include <algorithm>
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
// Inline, with the semicolon's place when it is known already: the checker
// does this for every line.
inline std::string_view NormaliseLineAt(std::string_view raw, std::size_t semicolon) {
  std::size_t len = std::min(semicolon, raw.size());
  while (len > 0 && static_cast<unsigned char>(raw[len - 1]) < 33) --len;
  return raw.substr(0, len);
}
inline std::string_view NormaliseLine(std::string_view raw) {
  return NormaliseLineAt(raw, raw.find(';'));
}

// The normalised line without its leading bytes below 33, at most 200 bytes.
std::string_view SnippetOf(std::string_view normalised);

// Takes the run of members of `set` that starts at `cursor` and moves the
// cursor to the first non-member, or to 0 when the run reaches the end.
// Inline: the checker calls it several times on every line.
inline std::string_view TakeRun(Cursor& cursor, std::string_view line, const CharSet& set) {
  const auto len = static_cast<Cursor>(line.size());
  if (cursor <= 0 || cursor > len) {
    cursor = 0;
    return {};
  }
  const char* const start = line.data() + (cursor - 1);
  const char* const end = line.data() + len;
  const char* p = start;
  while (p != end && set.Has(*p)) ++p;
  if (p != end) {
    cursor += p - start;
    return {start, static_cast<std::size_t>(p - start)};
  }
  cursor = 0;
  return {start, std::min<std::size_t>(p - start, kMaxRunAtEnd)};
}

// Whether the byte at 1-based `pos` belongs to `set`; false outside the line.
inline bool IsCharAt(Cursor pos, std::string_view line, const CharSet& set) {
  if (pos <= 0 || pos > static_cast<Cursor>(line.size())) return false;
  return set.Has(line[pos - 1]);
}

// Columns of the first `count` bytes: 1 per space, `tabWidth` per other byte.
std::int64_t IndentWidth(std::string_view line, std::int64_t count, std::int32_t tabWidth);

// ASCII-only upper-casing; other bytes are left as they are.
std::string UpperAscii(std::string_view s);
