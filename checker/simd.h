#pragma once

// Whether the scanning uses SSE2, which every x86-64 processor has. Other
// processors, and a build with AHK_PORTABLE, take the plain loops beside
// each SSE2 part, which the portable build tests.
#if !defined(AHK_PORTABLE) && (defined(__SSE2__) || defined(_M_X64))
#define AHK_SSE2 1
#include <emmintrin.h>
#else
#define AHK_SSE2 0
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The bits of the 64 bytes at p that equal c.
inline std::uint64_t BytesEqual64(const char* p, char c) {
#if AHK_SSE2
  const __m128i wanted = _mm_set1_epi8(c);
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, wanted)))} << (16 * i);
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) bits |= std::uint64_t{p[i] == c} << i;
  return bits;
#endif
}

// The 64 bytes of `text` from `base`, which the masks above read: the
// text's own, or near its end what is left of it in `room`, NUL bytes after.
inline const char* BlockAt(std::string_view text, std::size_t base, char (&room)[64]) {
  const std::size_t n = text.size() - base;
  if (n >= sizeof room) return text.data() + base;
  std::memset(room, 0, sizeof room);
  std::memcpy(room, text.data() + base, n);
  return room;
}

// The first place of one byte in a text from a place on, for places that
// never go back (a pass over its lines): the byte's bits are taken 64 at a
// time, and what a search found answers every later one up to it, so the
// whole pass reads the text once.
class ByteCursor {
 public:
  ByteCursor(std::string_view text, char byte) : text_(text), byte_(byte) {}
  // The first `byte` at or after `at`, or the text's size.
  std::size_t From(std::size_t at) {
    if (at >= from_ && at <= next_) return next_;
    from_ = at;
    for (std::size_t block = at & ~std::size_t{63}; block < text_.size(); block += 64) {
      char room[64];
      std::uint64_t bits = BytesEqual64(BlockAt(text_, block, room), byte_);
      if (block < at) bits &= ~std::uint64_t{0} << (at - block);
      if (bits)
        return next_ = std::min(text_.size(), block + static_cast<std::size_t>(std::countr_zero(bits)));
    }
    return next_ = text_.size();
  }

 private:
  std::string_view text_;
  char byte_;
  std::size_t from_ = 1, next_ = 0;  // none in [from_, next_): none yet
};
