#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "finding.h"

// How an editor counts the characters of a line: in UTF-16 code units (the
// protocol's default; a character outside the Basic Multilingual Plane
// counts two) or in UTF-8 bytes.
enum class PositionEncoding { Utf16, Utf8 };

// A place in a document: 0-based line and character.
struct TextPosition {
  std::int64_t line = 0;
  std::int64_t character = 0;
};

// The byte offset of `position` in UTF-8 `text`, whose lines end at LF, CR
// or CR LF. A line past the end stands for the end of the text, a character
// past the end of its line for the end of that line, as the protocol says.
std::size_t OffsetOf(std::string_view text, TextPosition position, PositionEncoding encoding);

// The lines of a text, for the positions of many of its bytes: each is
// found among the lines' starts, not by a walk from the text's start.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  // The position of byte `offset`, the inverse of OffsetOf; an offset
  // inside a CR LF is on the line it ends.
  TextPosition PositionAt(std::size_t offset, PositionEncoding encoding) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;  // each line's first byte, and the text's size
};

// Replaces the text between two positions with `replacement`. A start after
// the end is taken as the end.
void ApplyEdit(std::string& text, TextPosition start, TextPosition end, std::string_view replacement,
               PositionEncoding encoding);

// The offset of the first CR or LF at or after `from`, or the text's size.
std::size_t FindLineEnd(std::string_view text, std::size_t from);

// The offset of the line after the line end at `end` (a CR or LF): CR LF is
// one line end.
inline std::size_t NextLine(std::string_view text, std::size_t end) {
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
  return end + 1;
}

// How many characters of `encoding` the bytes `line[0, bytes)` make.
std::int64_t CharactersIn(std::string_view line, std::size_t bytes, PositionEncoding encoding);
// The same for a view of a line that skips `gap` (LineGap).
std::int64_t CharactersIn(std::string_view view, std::size_t bytes, const LineGap& gap, PositionEncoding encoding);
