#include "script_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "line_scan.h"
#include "utf8.h"
#include "simd.h"

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kBlock = 64;

#if AHK_SSE2
// Bits of the bytes at p[0, 64) that end a line, and of the semicolons.
void Masks(const char* p, std::uint64_t& breaks, std::uint64_t& semicolons) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), eof = _mm_set1_epi8(kCtrlZ),
                semi = _mm_set1_epi8(';');
  breaks = semicolons = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)),
                                     _mm_cmpeq_epi8(x, eof));
    breaks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(any))} << (16 * i);
    semicolons |=
        std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, semi)))}
        << (16 * i);
  }
}
#else
void Masks(const char* p, std::uint64_t& breaks, std::uint64_t& semicolons) {
  breaks = semicolons = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    breaks |= std::uint64_t{p[i] == '\n' || p[i] == '\r' || p[i] == kCtrlZ} << i;
    semicolons |= std::uint64_t{p[i] == ';'} << i;
  }
}
#endif

// The bytes of 64 that a lookout's marks are made from, a bit each.
struct Classes {
  std::uint64_t lf = 0, cr = 0, ctrlZ = 0, semicolon = 0, blank = 0, ident = 0, follower = 0,
                first = 0, second = 0, commentFirst = 0;
};

#if AHK_SSE2 && defined(__GNUC__)
#include <x86intrin.h>
#endif

#if AHK_SSE2 && defined(__GNUC__)
// Processors since 2013 compare 32 bytes at once: the marks are made so
// where the processor has it, chosen once at the start.
#define AHK_AVX2 1
#include <immintrin.h>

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
#else
#define AHK_AVX2 0
#endif

#if AHK_SSE2
inline std::uint64_t AnyOf(__m128i lower, std::string_view letters) {
  __m128i any = _mm_setzero_si128();
  for (const char c : letters)
    any = _mm_or_si128(any, _mm_cmpeq_epi8(lower, _mm_set1_epi8(static_cast<char>(c | 0x20))));
  return static_cast<std::uint16_t>(_mm_movemask_epi8(any));
}
inline Classes ClassesOf(const char* p, const LineLookout& look) {
  Classes c;
  auto bits = [](__m128i x, char b) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(b))))};
  };
  for (int i = 0; i < 4; ++i) {
    const char* q = p + 16 * i;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const int at = 16 * i;
    c.lf |= bits(x, '\n') << at;
    c.cr |= bits(x, '\r') << at;
    c.ctrlZ |= bits(x, kCtrlZ) << at;
    c.semicolon |= bits(x, ';') << at;
    c.follower |= bits(x, look.follower) << at;
    c.commentFirst |= bits(lower, static_cast<char>(look.commentFirst | 0x20)) << at;
    c.blank |= std::uint64_t{Members16(q, BlankChars)} << at;
    c.ident |= std::uint64_t{Members16(q, IdentChars)} << at;
    c.first |= AnyOf(lower, look.first) << at;
    c.second |= AnyOf(lower, look.second) << at;
  }
  return c;
}
#else
inline Classes ClassesOf(const char* p, const LineLookout& look) {
  Classes c;
  auto in = [](char b, std::string_view letters) {
    for (const char l : letters)
      if ((b | 0x20) == (l | 0x20)) return true;
    return false;
  };
  for (std::size_t i = 0; i < kBlock; ++i) {
    const char b = p[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (b == '\n') c.lf |= bit;
    if (b == '\r') c.cr |= bit;
    if (b == kCtrlZ) c.ctrlZ |= bit;
    if (b == ';') c.semicolon |= bit;
    if (b == look.follower) c.follower |= bit;
    if ((b | 0x20) == (look.commentFirst | 0x20)) c.commentFirst |= bit;
    if (BlankChars.Has(b)) c.blank |= bit;
    if (IdentChars.Has(b)) c.ident |= bit;
    if (in(b, look.first)) c.first |= bit;
    if (in(b, look.second)) c.second |= bit;
  }
  return c;
}
#endif

struct PlainClasses {
  const LineLookout& look;
  Classes operator()(const char* p) const { return ClassesOf(p, look); }
};

// a + b + carry, the carry out in `carry`: a run of bits of `a` that a bit
// of `b` starts is passed over up to the first bit not in it, also into the
// next word.
inline std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, bool& carry) {
#if AHK_SSE2 && defined(__GNUC__)
  unsigned long long total;
  carry = _addcarry_u64(carry, a, b, &total);
  return total;
#else
  const std::uint64_t sum = a + b;
  const std::uint64_t total = sum + (carry ? 1 : 0);
  carry = sum < a || total < sum;
  return total;
#endif
}

// The masks of a buffer of n bytes, its first taken for a line's start,
// from each block's classes: the reader's line ends and ';', and with a
// lookout its marks. Each mark is made from bits, with their carries across
// blocks: a line's first byte past its blanks is where its start's carry
// through the blank run stops, the end of its first word where that byte's
// carry through the identifier run stops, and so on. A mark always lies in
// the line it belongs to, as line ends are neither blanks nor identifier
// bytes.
struct Marks {
  std::uint64_t *breaks, *semicolons, *starts, *wanted, *comments;
  std::uint32_t* startsBefore;  // the line starts in the words before each
};
template <class ClassesAt>
inline void MarkBlocks(const char* buffer, std::size_t n, const ClassesAt& classesAt,
                                              const Marks& out) {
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

void MarkPlainly(const char* buffer, std::size_t n, const LineLookout& look, const Marks& out) {
  MarkBlocks(buffer, n, PlainClasses{look}, out);
}
#if AHK_AVX2
// Every processor with AVX2 counts bits itself.
[[gnu::target("avx2,popcnt"), gnu::flatten]] void MarkWithAvx2(const char* buffer, std::size_t n,
                                                        const LineLookout& look, const Marks& out) {
  const LetterTables tables = LetterTablesOf(look);
  MarkBlocks(buffer, n, Avx2Classes::Of(look, tables), out);
}
[[gnu::target("avx512f,avx512bw,popcnt"), gnu::flatten]] void MarkWithAvx512(const char* buffer, std::size_t n,
                                                                          const LineLookout& look, const Marks& out) {
  const LetterTables tables = LetterTablesOf(look);
  MarkBlocks(buffer, n, Avx512Classes::Of(look, tables), out);
}
#endif

// How many bytes this processor compares at once.
std::size_t WidestMarks() {
#if AHK_AVX2
  if (__builtin_cpu_supports("avx512bw")) return 64;
  if (__builtin_cpu_supports("avx2")) return 32;
#endif
  return 16;
}

void MarkLookoutOf(const char* buffer, std::size_t n, const LineLookout& look, std::size_t width,
                   const Marks& out) {
#if AHK_AVX2
  static const std::size_t widest = WidestMarks();
  width = std::min(width, widest);
  if (width >= 64) return MarkWithAvx512(buffer, n, look, out);
  if (width >= 32) return MarkWithAvx2(buffer, n, look, out);
#else
  (void)width;
#endif
  MarkPlainly(buffer, n, look, out);
}

// The set bits of x, without the processor's own count, which x86-64's
// baseline lacks.
inline std::int64_t CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::int64_t>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace

std::string ReadAll(ByteSource& source) {
  // Read straight into the string, made as large as the source says (one
  // byte more, so that its end is seen without growing), or 64 KiB for a
  // source that does not say, which grows by half again when full.
  const std::size_t hint = source.SizeHint();
  std::string bytes(hint > 0 ? hint + 1 : std::size_t{1} << 16, '\0');
  std::size_t used = 0;
  while (const std::size_t n = source.Read(bytes.data() + used, bytes.size() - used)) {
    used += n;
    if (used == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2);
  }
  bytes.resize(used);
  return bytes;
}

std::size_t MemorySource::Read(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size());
  if (n > 0) std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

std::size_t PrefixedSource::Read(char* buffer, std::size_t size) {
  if (head_.empty()) return rest_.Read(buffer, size);
  const std::size_t n = std::min(size, head_.size());
  std::memcpy(buffer, head_.data(), n);
  head_.remove_prefix(n);
  return n;
}

// The buffer has a block's worth of room past its end, so that its last
// block can be loaded whole and a line in it has its padding.
ScriptReader::ScriptReader(ByteSource& source, std::size_t bufferSize)
    : text_(source),
      size_(std::max<std::size_t>(bufferSize, 1) + kBlock),
      buffer_(new char[size_]),
      breaks_(new std::uint64_t[size_ / kBlock + 2]),
      semicolons_(new std::uint64_t[size_ / kBlock + 2]) {
  // Only the words up to the one after end_'s are read, and each refill
  // sets them: a reader is made for every check, and most scripts are far
  // smaller than the buffer.
  breaks_[0] = 1;  // the empty buffer's end
  breaks_[1] = semicolons_[0] = semicolons_[1] = 0;
}

bool ScriptReader::Fill() {
  if (sourceDone_) return false;
  const std::size_t n = text_.Read(buffer_.get(), size_ - kBlock);
  pos_ = 0;
  end_ = n;
  // The loop below sets every word that holds a byte of the data; the word
  // of end_'s bit may hold none, and a clear one follows.
  breaks_[n / kBlock] = breaks_[n / kBlock + 1] = 0;
  semicolons_[n / kBlock] = semicolons_[n / kBlock + 1] = 0;
  if (n == 0) {
    sourceDone_ = true;
    breaks_[0] = 1;
    return false;
  }
  // The block after the data is loaded too, and pads the last line.
  std::fill_n(buffer_.get() + n, kBlock, '\0');
  if (lookout_) {
    MarkLookout(n);
    return true;
  }
  for (std::size_t base = 0; base < n; base += kBlock) {
    std::uint64_t b, s;
    Masks(buffer_.get() + base, b, s);
    if (n - base < kBlock) {
      const std::uint64_t inside = (std::uint64_t{1} << (n - base)) - 1;
      b &= inside;
      s &= inside;
    }
    breaks_[base / kBlock] = b;
    semicolons_[base / kBlock] = s;
  }
  breaks_[n / kBlock] |= std::uint64_t{1} << (n % kBlock);
  return true;
}

void ScriptReader::LookOut(const LineLookout& lookout) {
  lookout_ = &lookout;
  if (!starts_) {
    const std::size_t words = size_ / kBlock + 2;
    starts_.reset(new std::uint64_t[words]);
    wanted_.reset(new std::uint64_t[words]);
    comments_.reset(new std::uint64_t[words]);
    startsBefore_.reset(new std::uint32_t[words]);
  }
  if (end_ > 0) MarkLookout(end_);
}

// The masks of the n bytes read, the lookout's marks with them; the line
// ends' and semicolons' come out as Masks makes them.
void ScriptReader::MarkLookout(std::size_t n) {
  MarkLookoutOf(buffer_.get(), n, *lookout_, markWidth_,
                {breaks_.get(), semicolons_.get(), starts_.get(), wanted_.get(), comments_.get(),
                 startsBefore_.get()});
  breaks_[n / kBlock] |= std::uint64_t{1} << (n % kBlock);
}

// The line starts of the buffer before `at`.
std::int64_t ScriptReader::StartsBefore(std::size_t at) const {
  const std::uint64_t below = (std::uint64_t{1} << (at % kBlock)) - 1;
  return startsBefore_[at / kBlock] + CountBits(starts_[at / kBlock] & below);
}

std::int64_t ScriptReader::SkipQuietLines(bool comments) {
  if (!lookout_ || textEnded_ || pos_ + 1 >= end_) return 0;
  // The first byte from here that is wanted, or else the buffer's last.
  const std::size_t last = end_ - 1;
  std::size_t word = pos_ / kBlock;
  std::uint64_t wanted = (wanted_[word] | (comments ? comments_[word] : 0)) & (~std::uint64_t{0} << (pos_ % kBlock));
  while (!wanted && word < last / kBlock) {
    ++word;
    wanted = wanted_[word] | (comments ? comments_[word] : 0);
  }
  const std::size_t stop =
      wanted ? std::min(last, word * kBlock + static_cast<std::size_t>(std::countr_zero(wanted))) : last;
  if (stop <= pos_) return 0;
  // The last line that starts in (pos_, stop], the one that holds `stop`,
  // is where the reader goes on.
  std::size_t word2 = stop / kBlock;
  std::uint64_t starts = starts_[word2] & (stop % kBlock == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << (stop % kBlock)) - 1);
  while (!starts && word2 > pos_ / kBlock) starts = starts_[--word2];
  if (!starts) return 0;
  const std::size_t to = word2 * kBlock + 63 - static_cast<std::size_t>(std::countl_zero(starts));
  if (to <= pos_) return 0;
  // The lines passed over are the starts in (pos_, to].
  const std::int64_t lines = StartsBefore(to) + 1 - StartsBefore(pos_ + 1);
  pos_ = to;
  return lines;
}

// A line that reaches the end of the buffer, or ends at a Ctrl-Z or at a CR
// that the buffer's last byte: it may go on after a refill.
std::string_view ScriptReader::ReadLineSlowly() {
  carry_.clear();
  dropped_.clear();
  past_ = Past::Head;
  tailed_ = false;
  commentGap_ = {};
  semicolon_ = std::string_view::npos;
  for (;;) {
    if (textEnded_ || (pos_ == end_ && !Fill())) return Carried();
    const std::size_t stop = NextBreak(pos_);
    const std::size_t from = pos_;
    const std::string_view piece(buffer_.get() + pos_, stop - pos_);
    if (stop == end_) {
      Carry(from, stop);
      pos_ = end_;
      continue;
    }
    const char brk = buffer_[stop];
    pos_ = stop;
    if (brk == kCtrlZ) {
      textEnded_ = true;
    } else {
      ++pos_;
      if (brk == '\r') {
        // An LF right after the CR belongs to the same line end, also when
        // it only arrives with the next refill.
        if (pos_ == end_) {
          Carry(from, stop);
          if (Fill() && buffer_[pos_] == '\n') ++pos_;
          return Carried();
        }
        if (buffer_[pos_] == '\n') ++pos_;
      }
    }
    if (carry_.empty()) {
      semicolon_ = SemicolonIn(from, stop);
      return piece;
    }
    Carry(from, stop);
    return Carried();
  }
}

// Appends buffer_[from, stop) to the carried line, as far as it is to be
// held (see kHeldLine), and notes its first ';'.
void ScriptReader::Carry(std::size_t from, std::size_t stop) {
  const char* const bytes = buffer_.get();
  if (past_ == Past::Head || past_ == Past::All) {
    const std::size_t take =
        past_ == Past::All ? stop - from : std::min(stop - from, kHeldLine - carry_.size());
    if (semicolon_ == std::string_view::npos) {
      const std::size_t at = SemicolonIn(from, from + take);
      if (at != std::string_view::npos) semicolon_ = carry_.size() + at;
    }
    carry_.append(bytes + from, take);
    from += take;
    if (from == stop) return;
    // The head is full: a comment is cut, anything else waits for what
    // comes.
    if (semicolon_ != std::string_view::npos) {
      past_ = Past::Comment;
      commentRoom_ = kHeldLine - std::min(kHeldLine, carry_.size() - semicolon_);
    } else {
      past_ = Past::Runs;
    }
  }
  while (from < stop && past_ == Past::Runs) {
    const char c = bytes[from];
    if (c == ';') {
      // The runs were blanks at the statement's end: the comment follows.
      std::size_t skipped = 0;
      for (const auto& run : dropped_) skipped += run.second;
      commentGap_ = {carry_.size(), skipped, static_cast<std::int64_t>(skipped), true};
      dropped_.clear();
      semicolon_ = carry_.size();
      past_ = Past::Comment;
      commentRoom_ = kHeldLine;
    } else if (static_cast<unsigned char>(c) >= 33) {
      // The statement goes on: its rest is counted when the rules' reading
      // of the line's start lies in the head, and held whole otherwise.
      carry_.append(kLinePadding, '\0');
      const bool fits = LineStartFits(std::string_view(carry_).substr(0, carry_.size() - kLinePadding));
      carry_.resize(carry_.size() - kLinePadding);
      if (!fits) {
        HoldDropped();
        past_ = Past::All;
        return Carry(from, stop);
      }
      StartTail();
      break;
    } else {
      std::size_t n = 1;
      while (from + n < stop && bytes[from + n] == c) ++n;
      if (!dropped_.empty() && dropped_.back().first == c) dropped_.back().second += n;
      else dropped_.push_back({c, n});
      from += n;
      // Runs of many different bytes are no saving.
      if (dropped_.size() > kHeldLine / 16) {
        HoldDropped();
        past_ = Past::All;
      }
    }
  }
  if (past_ == Past::Tail) {
    from += TailBytes(bytes + from, stop - from);
    if (from == stop) return;
    // Its ';': the comment follows the head.
    EndStatement();
    commentGap_ = StatementGap(&tail_);
    commentGap_.bytes += tail_.trailing;
    commentGap_.units += static_cast<std::int64_t>(tail_.trailing);
    semicolon_ = carry_.size();
    past_ = Past::Comment;
    commentRoom_ = kHeldLine;
  }
  if (past_ == Past::All) return Carry(from, stop);
  if (past_ == Past::Comment) {
    const std::size_t take = std::min(stop - from, commentRoom_);
    carry_.append(bytes + from, take);
    commentRoom_ -= take;
  }
}

void ScriptReader::HoldDropped() {
  for (const auto& [c, n] : dropped_) carry_.append(n, c);
  dropped_.clear();
}

// From here the statement's rest is counted. The head ends on a whole
// character, so that it reads as UTF-8 alone: a character it cuts goes to
// the rest, and so do the runs held back.
void ScriptReader::StartTail() {
  past_ = Past::Tail;
  tailed_ = true;
  tail_.bytes = tail_.trailing = 0;
  tail_.units = 0;
  tail_.valid = true;
  tail_.last = 0;
  depth_ = 0;
  run_ = 0;
  runHasNonBlank_ = false;
  need_ = 0;
  lo_ = 0x80, hi_ = 0xBF;
  std::size_t cut = carry_.size();
  for (std::size_t back = 1; back <= 3 && back <= carry_.size(); ++back) {
    const auto b = static_cast<unsigned char>(carry_[carry_.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (length > back) cut = carry_.size() - back;
    break;
  }
  const std::string cutOff = carry_.substr(cut);
  carry_.resize(cut);
  tail_.head = cut;
  tail_.closes.assign(1, 0);
  waiting_ = 0;  // depth 0 waits from the head's end on
  TailBytes(cutOff.data(), cutOff.size());
  for (const auto& [c, n] : dropped_) {
    run_ += n;
    runHasNonBlank_ = runHasNonBlank_ || (c != ' ' && c != '\t');
  }
  dropped_.clear();
}

// Counts bytes of the statement's rest up to its ';', and returns how many
// it took.
std::size_t ScriptReader::TailBytes(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 33) {
      // Inside the statement only if a byte above 32 follows.
      ++run_;
      runHasNonBlank_ = runHasNonBlank_ || (b != ' ' && b != '\t');
      continue;
    }
    if (b == ';') return i;
    FlushRun();
    Resolve(b != '{');
    if (tail_.valid) {
      if (need_ > 0) {
        if (b < lo_ || b > hi_) tail_.valid = false;
        --need_;
        lo_ = 0x80, hi_ = 0xBF;
      } else if (b < 0x80) {
        ++tail_.units;
      } else if (const Utf8Lead lead = LeadOf(b); lead.length == 0) {
        tail_.valid = false;
      } else {
        // UTF-16 takes a pair for a character of four bytes.
        need_ = lead.length - 1, lo_ = lead.lo, hi_ = lead.hi;
        tail_.units += lead.length == 4 ? 2 : 1;
      }
    }
    ++tail_.bytes;
    tail_.last = static_cast<char>(b);
    if (b == '(') {
      ++depth_;
    } else if (b == ')' && --depth_ < 0 && static_cast<std::size_t>(-depth_) == tail_.closes.size() &&
               tail_.closes.size() <= tail_.head) {
      // A depth the head may leave open is closed here for the first time.
      tail_.closes.push_back(0);
      if (waiting_ == std::string_view::npos) waiting_ = tail_.closes.size() - 1;
    }
  }
  return n;
}

// The bytes below 33 held back lie inside the statement.
void ScriptReader::FlushRun() {
  if (run_ == 0) return;
  tail_.bytes += run_;
  tail_.units += static_cast<std::int64_t>(run_);
  if (need_ > 0) tail_.valid = false;
  need_ = 0;
  lo_ = 0x80, hi_ = 0xBF;
  if (runHasNonBlank_) Resolve(1);
  run_ = 0;
  runHasNonBlank_ = false;
}

// The depths waiting for a byte after their ')' get what that byte tells.
void ScriptReader::Resolve(char closes) {
  if (waiting_ == std::string_view::npos) return;
  for (std::size_t d = waiting_; d < tail_.closes.size(); ++d) tail_.closes[d] = closes;
  waiting_ = std::string_view::npos;
}

// The statement ends: what was held back of bytes below 33 trails it, and
// a depth still waiting finds nothing after it.
void ScriptReader::EndStatement() {
  tail_.trailing = run_;
  run_ = 0;
  if (need_ > 0) tail_.valid = false;
  need_ = 0;
  waiting_ = std::string_view::npos;
}

// The carried line, with its padding after it.
std::string_view ScriptReader::Carried() {
  if (past_ == Past::Tail) EndStatement();
  const std::size_t size = carry_.size();
  carry_.append(kLinePadding, '\0');
  return std::string_view(carry_).substr(0, size);
}

HeldLineCursor::HeldLineCursor(std::string_view text, bool toCtrlZ)
    : base_(text.data()), stop_(toCtrlZ ? std::min(text.find(kCtrlZ), text.size()) : text.size()) {
  if (stop_ > 0) ends_ = EndsAt(0);
}

// The line ends' bits of the 64 bytes from `block`, none past the stop.
std::uint64_t HeldLineCursor::EndsAt(std::size_t block) const {
  char room[kBlock];
  const char* p = BlockAt(std::string_view(base_, stop_), block, room);
  return BytesEqual64(p, '\n') | BytesEqual64(p, '\r');
}

std::vector<HeldLine> SplitHeldLines(std::string_view text, bool toCtrlZ) {
  HeldLineCursor cursor(text, toCtrlZ);
  std::vector<HeldLine> lines;
  lines.reserve(cursor.stop() / kBytesPerHeldLine + 1);
  for (HeldLine line; cursor.Next(line);) lines.push_back(line);
  return lines;
}
