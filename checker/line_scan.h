#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "char_sets.h"
#include "simd.h"

// 1-based position of the next byte to examine; 0 once the end of the line
// was reached. 64 bits so that no line is too long to scan.
using Cursor = std::int64_t;

// A run that reaches the end of the line yields at most this many bytes.
inline constexpr std::size_t kMaxRunAtEnd = 255;
// Findings quote at most this many bytes of their line.
inline constexpr std::size_t kMaxSnippet = 200;

// How many of the `n` bytes at p belong to `set` (BlankChars or
// IdentChars); p[n, n + 16) must be readable.
#if AHK_SSE2
inline unsigned Members16(const char* p, const CharSet& set) {
  // Each set's members, as compares of 16 bytes; a test holds them to the
  // set's own list.
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if (&set == &BlankChars) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\t')))));
  }
  // Signed compares: bytes from 0x80 up are negative, below every range.
  auto in = [&](const __m128i& v, char lo, char hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))));
  };
  const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
  const __m128i members = _mm_or_si128(
      _mm_or_si128(in(lower, 'a', 'z'), in(x, '0', '9')),
      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('_')), _mm_cmpeq_epi8(x, _mm_set1_epi8('%'))));
  return static_cast<unsigned>(_mm_movemask_epi8(members));
}
[[gnu::always_inline]] inline std::size_t PaddedRunLength(const char* p, std::size_t n,
                                                          const CharSet& set) {
  for (std::size_t i = 0;; i += 16) {
    const unsigned outside = ~Members16(p + i, set) & 0xFFFFu;
    if (outside) return std::min(n, i + static_cast<std::size_t>(std::countr_zero(outside)));
    if (i + 16 >= n) return n;
  }
}
#else
inline std::size_t PaddedRunLength(const char* p, std::size_t n, const CharSet& set) {
  std::size_t i = 0;
  while (i < n && set.Has(p[i])) ++i;
  return i;
}
#endif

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

// The cursor's step over a run whose length `runLength(start, left)` gives:
// to the first byte after it, or to 0 when it reaches the end of the line.
template <class RunLength>
inline std::string_view TakeRunOf(Cursor& cursor, std::string_view line, RunLength runLength) {
  const auto len = static_cast<Cursor>(line.size());
  if (cursor <= 0 || cursor > len) {
    cursor = 0;
    return {};
  }
  const char* const start = line.data() + (cursor - 1);
  const std::size_t left = static_cast<std::size_t>(len - (cursor - 1));
  const std::size_t run = runLength(start, left);
  if (run < left) {
    cursor += static_cast<Cursor>(run);
    return {start, run};
  }
  cursor = 0;
  return {start, std::min(run, kMaxRunAtEnd)};
}

// Takes the run of members of `set` that starts at `cursor` and moves the
// cursor to the first non-member, or to 0 when the run reaches the end.
// Inline: the checker calls it several times on every line.
inline std::string_view TakeRun(Cursor& cursor, std::string_view line, const CharSet& set) {
  return TakeRunOf(cursor, line, [&](const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && set.Has(p[i])) ++i;
    return i;
  });
}

// TakeRun for BlankChars and IdentChars on a line that 16 readable bytes
// follow, as ScriptReader gives them: 16 bytes at a time, with no branch
// per byte to mispredict.
inline std::string_view TakeBlanks(Cursor& cursor, std::string_view line) {
  return TakeRunOf(cursor, line, [](const char* p, std::size_t n) { return PaddedRunLength(p, n, BlankChars); });
}
inline std::string_view TakeIdent(Cursor& cursor, std::string_view line) {
  return TakeRunOf(cursor, line, [](const char* p, std::size_t n) { return PaddedRunLength(p, n, IdentChars); });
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

// `s` without its leading blanks and its trailing bytes below 33.
std::string_view TrimBlanks(std::string_view s);

// Takes `word` (upper case) off the front of `s`, in any case.
bool TakeWord(std::string_view& s, std::string_view word);

// Whether `word` is `upper` (upper case) in any case. Inline: the fixes'
// model asks it several times a line.
inline bool IsWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i]) return false;
  }
  return true;
}

// Whether what the rules read of a line's start (its indentation, first
// word and what follows it, a second word and the start of a third) lies
// well within `head`, the first bytes of a long line, kLinePadding readable
// bytes after them: the reader may then count the rest of its statement
// rather than hold it (LineTail, script_reader.h).
bool LineStartFits(std::string_view head);
