#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What a pass over the lines looks out for, so that the reader may pass
// over the lines that hold none of it in one step (SkipQuietLines): a line
// whose first two bytes past its blanks are one of `first` and one of
// `second`, a line whose first word (a run of IdentChars, perhaps empty)
// is followed past blanks by `follower`, and, for the comments, a line with
// a ';' that `commentFirst` follows past blanks. Letters are given in upper
// case (A to Z) and match either case.
struct LineLookout {
  std::string_view first, second;
  char follower;
  char commentFirst;
};

// A bit per byte of a buffer, 64 bytes a word: the bytes that end a line
// (LF, CR, Ctrl-Z) and the ';', as the reader marks them without a lookout;
// where each line starts (the buffer's first byte is taken for one) and how
// many start in the words before each; what the lookout asks for, with
// every Ctrl-Z; and the comments it asks for.
struct LineMarks {
  std::uint64_t *breaks, *semicolons, *starts, *wanted, *comments;
  std::uint32_t* startsBefore;
};

// The widest marks this processor makes, in bytes at once: 64 with
// AVX-512, 32 with AVX2, and 0 where it has neither. With 16 bytes at once
// the marks cost what reading each line through the rules costs, so a
// processor without AVX2 reads the lines one by one.
std::size_t WidestLineMarks();
inline bool LineMarksPay() { return WidestLineMarks() >= 32; }

// Marks the n bytes at `buffer`, which 64 readable bytes follow, at most
// `width` bytes at once, where LineMarksPay().
void MarkLines(const char* buffer, std::size_t n, const LineLookout& look, std::size_t width,
               const LineMarks& out);
