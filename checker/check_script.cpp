#include "check_script.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "line_scan.h"

#include "simd.h"

namespace {

enum class Run { Blank, Ident };

#if AHK_SSE2
// Bits of the 16 bytes at p that belong to the run's set.
template <Run kind>
unsigned Members(const char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (kind == Run::Blank) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\t')))));
  } else {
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
}

// How many of the `n` bytes at p belong to the set; p[n, n + 16) must be
// readable. Sixteen bytes at a time: no branch per byte to mispredict.
template <Run kind>
[[gnu::always_inline]] inline std::size_t RunLength(const char* p, std::size_t n) {
  for (std::size_t i = 0;; i += 16) {
    const unsigned outside = ~Members<kind>(p + i) & 0xFFFFu;
    if (outside) return std::min(n, i + static_cast<std::size_t>(std::countr_zero(outside)));
    if (i + 16 >= n) return n;
  }
}
#else
template <Run kind>
[[gnu::always_inline]] inline std::size_t RunLength(const char* p, std::size_t n) {
  const CharSet& set = kind == Run::Blank ? BlankChars : IdentChars;
  std::size_t i = 0;
  while (i < n && set.Has(p[i])) ++i;
  return i;
}
#endif

// TakeRun for the two sets the rules use, on a line that is followed by
// kLinePadding readable bytes.
template <Run kind>
[[gnu::always_inline]] inline std::string_view TakeLineRun(Cursor& cursor, std::string_view line) {
  const auto len = static_cast<Cursor>(line.size());
  if (cursor <= 0 || cursor > len) {
    cursor = 0;
    return {};
  }
  const char* const start = line.data() + (cursor - 1);
  const std::size_t left = static_cast<std::size_t>(len - (cursor - 1));
  const std::size_t run = RunLength<kind>(start, left);
  if (run < left) {
    cursor += static_cast<Cursor>(run);
    return {start, run};
  }
  cursor = 0;
  return {start, std::min(run, kMaxRunAtEnd)};
}

static_assert(std::endian::native == std::endian::little, "keys pack bytes from the low end");

// A word of up to 7 bytes upper-cased and packed into an integer with its
// length; 0 for longer words. Comparing keys compares words without regard
// to case: words are runs of letters, digits, '_' and '%', and clearing bit
// 5 makes a letter upper-case and any other of these bytes no letter.
constexpr std::uint64_t KeyOf(std::string_view word, std::uint64_t bytes) {
  if (word.size() > 7) return 0;
  const std::uint64_t used = (std::uint64_t{1} << (8 * word.size())) - 1;
  return (bytes & used & 0xDFDFDFDFDFDFDFDFull) | (std::uint64_t{word.size()} << 56);
}
constexpr std::uint64_t KeyOf(std::string_view keyword) {
  std::uint64_t bytes = 0;
  for (std::size_t i = keyword.size(); i-- > 0;) bytes = bytes << 8 | static_cast<unsigned char>(keyword[i]);
  return KeyOf(keyword, bytes);
}
// For a word of a line ReadLine gave: 8 bytes from its start are readable.
std::uint64_t KeyOfWord(std::string_view word) {
  if (word.empty()) return KeyOf(std::string_view());
  std::uint64_t bytes;
  std::memcpy(&bytes, word.data(), sizeof bytes);
  return KeyOf(word, bytes);
}

constexpr std::uint64_t kIf = KeyOf("IF"), kElse = KeyOf("ELSE"), kFor = KeyOf("FOR"),
                        kLoop = KeyOf("LOOP"), kWhile = KeyOf("WHILE"), kIs = KeyOf("IS");

// The block keyword a line's first word is, or empty.
std::string_view BlockOpener(std::uint64_t key) {
  if (key == kIf) return "IF";
  if (key == kElse) return "ELSE";
  if (key == kFor) return "FOR";
  if (key == kLoop) return "LOOP";
  if (key == kWhile) return "WHILE";
  return {};
}

// A line that starts with one of these is not taken as the body of a block.
bool IsBodyBreaker(std::uint64_t key) {
  return (key == kIf) | (key == kFor) | (key == kLoop) | (key == kWhile);
}

char CharAt(std::string_view line, Cursor pos) { return line[pos - 1]; }

}  // namespace

std::int64_t CheckScript(ScriptReader& script, ReportSink& report, std::int32_t tabWidth,
                         RuleSet rules) {
  report.Clear();
  std::int64_t lineNo = 0;
  std::int64_t count = 0;
  std::string_view blockKeyword;  // always one of BlockOpener's words when set
  bool bodyPending = false;
  std::int64_t bodyIndent = 0;

  while (!script.AtEnd()) {
    const std::string_view raw = script.ReadLine();
    ++lineNo;
    const std::string_view line = NormaliseLineAt(raw, script.Semicolon());
    if (line.empty()) continue;

    auto reportRule = [&](int rule, std::string_view keyword = {}) {
      if (!HasRule(rules, rule)) return;
      const std::string_view snippet = SnippetOf(line);
      const std::size_t after = snippet.data() + snippet.size() - line.data();
      const bool cutInCharacter =
          after < line.size() && (static_cast<unsigned char>(line[after]) & 0xC0) == 0x80;
      report.AddFinding(Finding{lineNo, rule, keyword, snippet, cutInCharacter, line});
      ++count;
    };

    Cursor cursor = 1;
    TakeLineRun<Run::Blank>(cursor, line);
    if (cursor == 0) continue;
    const std::int64_t indentCount = cursor - 1;
    const char firstChar = CharAt(line, cursor);
    const std::uint64_t firstWord = KeyOfWord(TakeLineRun<Run::Ident>(cursor, line));
    const bool isIf = firstWord == kIf;

    // Watch for an unbraced block whose body seems to run over two lines.
    if (bodyPending) {
      if (IndentWidth(line, indentCount, tabWidth) == bodyIndent) reportRule(kUnbracedBlock, blockKeyword);
      bodyPending = false;
      blockKeyword = {};
    } else if (!blockKeyword.empty()) {
      if (!IsBodyBreaker(firstWord) && firstChar != '{') {
        bodyPending = true;
        bodyIndent = IndentWidth(line, indentCount, tabWidth);
      } else {
        blockKeyword = {};
      }
    }
    if (blockKeyword.empty() && line.back() != '{')
      blockKeyword = BlockOpener(firstWord);

    if (cursor == 0) continue;
    TakeLineRun<Run::Blank>(cursor, line);
    if (cursor == 0) continue;
    const char follower = CharAt(line, cursor);

    if (follower == '=') reportRule(kEqualsAssignment);

    if (isIf && follower != '(') {
      // IF var IS type is the one form allowed without parentheses.
      Cursor c = cursor;
      TakeLineRun<Run::Ident>(c, line);
      TakeLineRun<Run::Blank>(c, line);
      if (KeyOfWord(TakeLineRun<Run::Ident>(c, line)) != kIs) reportRule(kIfWithoutParentheses);
    }

    if (firstWord == kLoop && !IsCharAt(cursor, line, LoopFollowers)) reportRule(kLoopFollower);

    if (firstWord == kElse) {
      Cursor c = cursor;
      const std::uint64_t nextWord = KeyOfWord(TakeLineRun<Run::Ident>(c, line));
      TakeLineRun<Run::Blank>(c, line);
      if (c == 0) continue;
      if (nextWord == kIf && CharAt(line, c) != '(') reportRule(kElseIfWithoutParentheses);
    }

    if (!isIf) continue;

    // The follower is taken as the opening parenthesis whatever it is.
    std::int64_t depth = 1;
    const auto len = static_cast<Cursor>(line.size());
    ++cursor;
    while (cursor <= len && depth > 0) {
      const char c = CharAt(line, cursor);
      if (c == '(') ++depth;
      else if (c == ')') --depth;
      ++cursor;
    }
    TakeLineRun<Run::Blank>(cursor, line);
    if (cursor == 0 || CharAt(line, cursor) == '{') continue;
    reportRule(kIfWithCommand);
  }
  return count;
}
