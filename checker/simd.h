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
