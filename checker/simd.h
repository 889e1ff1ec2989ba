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
