#include "line_marks.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(AHK_PORTABLE)
#define AHK_WIDE_MARKS 1
#include <immintrin.h>
#include <x86intrin.h>
#else
#define AHK_WIDE_MARKS 0
#endif

#if AHK_WIDE_MARKS
namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kBlock = 64;

// The bytes of 64 that the marks are made from, a bit each.
struct Classes {
  std::uint64_t lf = 0, cr = 0, ctrlZ = 0, semicolon = 0, blank = 0, ident = 0, follower = 0,
                first = 0, second = 0, commentFirst = 0;
};

// The classes are looked up by nibbles (the low and the high four bits of
// a byte each pick a byte of bits, and a class is the bits both share) with
// the processor's byte shuffle, 32 bytes at once.
//
// On the bytes themselves: IdentChars as A-O and a-o (bit 0), P-Z and p-z
// (bit 1), the digits (2), '%' (3) and '_' (4); BlankChars as ' ' (5) and
// the tab (6).
alignas(32) constexpr std::uint8_t kByteLow[32] = {
    0x26, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x07, 0x47, 0x03, 0x01, 0x01, 0x01, 0x01, 0x11,
    0x26, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x07, 0x47, 0x03, 0x01, 0x01, 0x01, 0x01, 0x11};
alignas(32) constexpr std::uint8_t kByteHigh[32] = {
    0x40, 0, 0x28, 0x04, 0x01, 0x12, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0,
    0x40, 0, 0x28, 0x04, 0x01, 0x12, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kIdentBits = 0x1F, kBlankBits = 0x60;

// On the bytes with bit 5 set, which makes every letter lower case: the
// lookout's first letters, second letters and comment letter, two bits
// each, for letters from 0x60 and from 0x70.
struct LetterTables {
  alignas(32) std::uint8_t low[32] = {}, high[32] = {};
};
constexpr std::uint8_t kFirstBits = 0x03, kSecondBits = 0x0C, kCommentBits = 0x30;
LetterTables LetterTablesOf(const LineLookout& look) {
  LetterTables t;
  auto add = [&](char letter, int cls) {
    const auto lower = static_cast<unsigned char>(letter | 0x20);
    const auto bit = static_cast<std::uint8_t>(1u << (2 * cls + (lower >> 4) - 6));
    for (int half : {0, 16}) {
      t.low[half + (lower & 15)] |= bit;
      t.high[half + (lower >> 4)] |= bit;
    }
  };
  for (const char c : look.first) add(c, 0);
  for (const char c : look.second) add(c, 1);
  add(look.commentFirst, 2);
  return t;
}

[[gnu::target("avx2")]] inline std::uint64_t Bits(__m256i v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
// The bytes that have any of `mask`'s bits.
[[gnu::target("avx2")]] inline std::uint64_t Any(__m256i classes, std::uint8_t mask) {
  const __m256i none =
      _mm256_cmpeq_epi8(_mm256_and_si256(classes, _mm256_set1_epi8(static_cast<char>(mask))), _mm256_setzero_si256());
  return ~Bits(none) & 0xFFFFFFFFull;
}

struct Avx2Classes {
  __m256i byteLow, byteHigh, letterLow, letterHigh, follower;

  [[gnu::target("avx2")]] static Avx2Classes Of(const LineLookout& look, const LetterTables& t) {
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(kByteLow)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(kByteHigh)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(t.low)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(t.high)), _mm256_set1_epi8(look.follower)};
  }
  [[gnu::target("avx2")]] Classes operator()(const char* p) const {
    Classes c;
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    for (int i = 0; i < 2; ++i) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
      const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
      const __m256i ofByte = _mm256_and_si256(_mm256_shuffle_epi8(byteLow, _mm256_and_si256(x, nibble)),
                                              _mm256_shuffle_epi8(byteHigh, high));
      const __m256i lower = _mm256_or_si256(x, _mm256_set1_epi8(0x20));
      const __m256i ofLetter =
          _mm256_and_si256(_mm256_shuffle_epi8(letterLow, _mm256_and_si256(lower, nibble)),
                           _mm256_shuffle_epi8(letterHigh, _mm256_and_si256(_mm256_srli_epi16(lower, 4), nibble)));
      const int at = 32 * i;
      c.lf |= Bits(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n'))) << at;
      c.cr |= Bits(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\r'))) << at;
      c.ctrlZ |= Bits(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(kCtrlZ))) << at;
      c.semicolon |= Bits(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(';'))) << at;
      c.follower |= Bits(_mm256_cmpeq_epi8(x, follower)) << at;
      c.blank |= Any(ofByte, kBlankBits) << at;
      c.ident |= Any(ofByte, kIdentBits) << at;
      c.first |= Any(ofLetter, kFirstBits) << at;
      c.second |= Any(ofLetter, kSecondBits) << at;
      c.commentFirst |= Any(ofLetter, kCommentBits) << at;
    }
    return c;
  }
};

// The same 64 bytes at once, with AVX-512's byte compares into masks.
[[gnu::target("avx512f,avx512bw")]] inline __m512i InEachLane(const std::uint8_t* table) {
  return _mm512_broadcast_i64x4(_mm256_load_si256(reinterpret_cast<const __m256i*>(table)));
}
[[gnu::target("avx512f,avx512bw")]] inline std::uint64_t Is(__m512i x, char b) {
  return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(b));
}
[[gnu::target("avx512f,avx512bw")]] inline std::uint64_t Any(__m512i classes, std::uint8_t mask) {
  return _mm512_test_epi8_mask(classes, _mm512_set1_epi8(static_cast<char>(mask)));
}

struct Avx512Classes {
  __m512i byteLow, byteHigh, letterLow, letterHigh, follower;

  [[gnu::target("avx512f,avx512bw")]] static Avx512Classes Of(const LineLookout& look, const LetterTables& t) {
    return {InEachLane(kByteLow), InEachLane(kByteHigh), InEachLane(t.low), InEachLane(t.high),
            _mm512_set1_epi8(look.follower)};
  }
  [[gnu::target("avx512f,avx512bw")]] Classes operator()(const char* p) const {
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i x = _mm512_loadu_si512(p);
    const __m512i ofByte =
        _mm512_and_si512(_mm512_shuffle_epi8(byteLow, _mm512_and_si512(x, nibble)),
                         _mm512_shuffle_epi8(byteHigh, _mm512_and_si512(_mm512_srli_epi16(x, 4), nibble)));
    const __m512i lower = _mm512_or_si512(x, _mm512_set1_epi8(0x20));
    const __m512i ofLetter =
        _mm512_and_si512(_mm512_shuffle_epi8(letterLow, _mm512_and_si512(lower, nibble)),
                         _mm512_shuffle_epi8(letterHigh, _mm512_and_si512(_mm512_srli_epi16(lower, 4), nibble)));
    Classes c;
    c.lf = Is(x, '\n');
    c.cr = Is(x, '\r');
    c.ctrlZ = Is(x, kCtrlZ);
    c.semicolon = Is(x, ';');
    c.follower = static_cast<std::uint64_t>(_mm512_cmpeq_epi8_mask(x, follower));
    c.blank = Any(ofByte, kBlankBits);
    c.ident = Any(ofByte, kIdentBits);
    c.first = Any(ofLetter, kFirstBits);
    c.second = Any(ofLetter, kSecondBits);
    c.commentFirst = Any(ofLetter, kCommentBits);
    return c;
  }
};

// a + b + carry, the carry out in `carry`: a run of bits of `a` that a bit
// of `b` starts is passed over up to the first bit not in it, also into the
// next word.
inline std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, bool& carry) {
  unsigned long long total;
  carry = _addcarry_u64(carry, a, b, &total);
  return total;
}

// The marks from each block's classes. Each is made from bits, with their
// carries across blocks: a line's first byte past its blanks is where its
// start's carry through the blank run stops, the end of its first word
// where that byte's carry through the identifier run stops, and so on. A
// mark always lies in the line it belongs to, as line ends are neither
// blanks nor identifier bytes.
template <class ClassesAt>
inline void MarkBlocks(const char* buffer, std::size_t n, const ClassesAt& classesAt, const LineMarks& out) {
  bool breakBefore = true, crBefore = false, firstBefore = false, semicolonBefore = false;
  bool toFirst = false, toWordEnd = false, toFollower = false, toComment = false;
  std::uint32_t startsSoFar = 0;
  for (std::size_t base = 0; base < n; base += kBlock) {
    Classes c = classesAt(buffer + base);
    if (n - base < kBlock) {
      const std::uint64_t inside = (std::uint64_t{1} << (n - base)) - 1;
      c.lf &= inside, c.cr &= inside, c.ctrlZ &= inside, c.semicolon &= inside, c.blank &= inside;
      c.ident &= inside, c.follower &= inside, c.first &= inside, c.second &= inside;
      c.commentFirst &= inside;
    }
    const std::uint64_t breaks = c.lf | c.cr | c.ctrlZ;
    // A line starts after each line end; the LF of a CR LF ends none.
    const std::uint64_t lfOfCrLf = c.lf & (c.cr << 1 | std::uint64_t{crBefore});
    const std::uint64_t starts = (breaks << 1 | std::uint64_t{breakBefore}) & ~lfOfCrLf;
    breakBefore = breaks >> 63;
    crBefore = c.cr >> 63;
    const std::uint64_t first = AddWithCarry(c.blank, starts, toFirst) & ~c.blank;
    const std::uint64_t wordEnd = AddWithCarry(c.ident, first, toWordEnd) & ~c.ident;
    const std::uint64_t follower = AddWithCarry(c.blank, wordEnd, toFollower) & ~c.blank;
    const std::uint64_t firstLetter = first & c.first;
    const std::uint64_t pair = (firstLetter << 1 | std::uint64_t{firstBefore}) & c.second;
    firstBefore = firstLetter >> 63;
    const std::uint64_t afterSemicolon =
        AddWithCarry(c.blank, c.semicolon << 1 | std::uint64_t{semicolonBefore}, toComment) & ~c.blank;
    semicolonBefore = c.semicolon >> 63;
    const std::size_t word = base / kBlock;
    out.breaks[word] = breaks;
    out.semicolons[word] = c.semicolon;
    out.starts[word] = starts;
    out.startsBefore[word] = startsSoFar;
    startsSoFar += static_cast<std::uint32_t>(std::popcount(starts));
    out.wanted[word] = (follower & c.follower) | pair | c.ctrlZ;
    out.comments[word] = afterSemicolon & c.commentFirst;
  }
}

// Every processor with AVX2 counts bits itself.
[[gnu::target("avx2,popcnt"), gnu::flatten]] void MarkWithAvx2(const char* buffer, std::size_t n,
                                                               const LineLookout& look, const LineMarks& out) {
  const LetterTables tables = LetterTablesOf(look);
  MarkBlocks(buffer, n, Avx2Classes::Of(look, tables), out);
}
[[gnu::target("avx512f,avx512bw,popcnt"), gnu::flatten]] void MarkWithAvx512(const char* buffer, std::size_t n,
                                                                          const LineLookout& look,
                                                                          const LineMarks& out) {
  const LetterTables tables = LetterTablesOf(look);
  MarkBlocks(buffer, n, Avx512Classes::Of(look, tables), out);
}

}  // namespace

std::size_t WidestLineMarks() {
  static const std::size_t widest = __builtin_cpu_supports("avx512bw") ? 64
                                    : __builtin_cpu_supports("avx2")   ? 32
                                                                       : 0;
  return widest;
}

void MarkLines(const char* buffer, std::size_t n, const LineLookout& look, std::size_t width,
               const LineMarks& out) {
  if (std::min(width, WidestLineMarks()) >= 64) return MarkWithAvx512(buffer, n, look, out);
  MarkWithAvx2(buffer, n, look, out);
}
#else
std::size_t WidestLineMarks() { return 0; }
void MarkLines(const char*, std::size_t, const LineLookout&, std::size_t, const LineMarks&) {}
#endif
