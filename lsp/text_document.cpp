#include "text_document.h"

#include <algorithm>
#include <cstring>

#include "display_text.h"
#include "utf8.h"

// memchr for each of the two, so that a large document is walked fast.
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  if (from >= text.size()) return text.size();
  const char* p = text.data() + from;
  const char* stop = text.data() + text.size();
  if (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(stop - p)))
    stop = static_cast<const char*>(lf);
  // The search for CR stops at the LF just found, so the earlier of the two wins: "a\r\nb" gives
  // 1, not 2.
  if (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(stop - p)))
    stop = static_cast<const char*>(cr);
  return static_cast<std::size_t>(stop - text.data());
}

std::int64_t CharactersIn(std::string_view line, std::size_t bytes, PositionEncoding encoding) {
  return CharactersIn(line, bytes, LineGap{}, encoding);
}

std::int64_t CharactersIn(std::string_view view, std::size_t bytes, const LineGap& gap, PositionEncoding encoding) {
  bytes = std::min(bytes, view.size());
  if (encoding == PositionEncoding::Utf8) return static_cast<std::int64_t>(gap.InLine(bytes));
  return DisplayUnits(view, bytes, gap);
}

std::size_t OffsetOf(std::string_view text, TextPosition position, PositionEncoding encoding) {
  if (position.line < 0) return 0;
  std::size_t start = 0;
  for (std::int64_t line = 0; line < position.line; ++line) {
    const std::size_t end = FindLineEnd(text, start);
    // The last line has no line end after it, so a further line is past the text. After a final LF
    // there is still an empty line, which starts at the text's size.
    if (end == text.size()) return text.size();
    start = NextLine(text, end);
  }
  const std::size_t end = FindLineEnd(text, start);
  if (position.character <= 0) return start;
  if (encoding == PositionEncoding::Utf8)
    return start + std::min<std::size_t>(static_cast<std::size_t>(position.character), end - start);
  std::int64_t units = 0;
  std::size_t i = start;
  // Counts UTF-16 units until the wanted character or the line's end. With "a", a four-byte
  // character and "b", character 3 gives byte 5, while 2 stops at byte 1.
  while (i < end && units < position.character) {
    // A byte that starts no character counts as one.
    const std::size_t n = DecodeUtf8(text, i).length;
    // A position inside a surrogate pair falls before its character.
    if (n == 4 && units + 1 == position.character) break;
    units += n == 4 ? 2 : 1;
    // Keeps a length that would reach past the line from carrying the offset into the next one.
    i = std::min(i + n, end);
  }
  return i;
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t end = FindLineEnd(text, 0); end < text.size(); end = FindLineEnd(text, starts_.back()))
    starts_.push_back(NextLine(text, end));
  starts_.push_back(text.size());
}

TextPosition LineIndex::PositionAt(std::size_t offset, PositionEncoding encoding) const {
  offset = std::min(offset, text_.size());
  // The last line that starts at or before the offset; the text's size,
  // last in starts_, starts none.
  const auto line = std::upper_bound(starts_.begin(), starts_.end() - 1, offset) - starts_.begin() - 1;
  const std::size_t start = starts_[static_cast<std::size_t>(line)];
  // The line with its line end: the bytes to the offset are counted.
  const std::size_t next = starts_[static_cast<std::size_t>(line) + 1];
  return {line, CharactersIn(text_.substr(start, std::max(next, offset) - start), offset - start, encoding)};
}

void ApplyEdit(std::string& text, TextPosition start, TextPosition end, std::string_view replacement,
               PositionEncoding encoding) {
  const std::size_t from = OffsetOf(text, start, encoding);
  // An end before the start makes an empty range at the start, so the replacement is inserted
  // there. Without the max, the unsigned length would wrap and everything after the start would be
  // replaced.
  const std::size_t to = std::max(from, OffsetOf(text, end, encoding));
  text.replace(from, to - from, replacement);
}
