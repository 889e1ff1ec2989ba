#pragma once

#include <algorithm>
#include <cstddef>
#include <future>
#include <string_view>
#include <vector>

// One large script's work in pieces side by side, each piece giving what
// the whole would give there.

// How many pieces of at least `least` units `units` make, one a thread,
// on up to `threads` threads.
inline std::size_t PieceCount(std::size_t units, std::size_t least, int threads) {
  return std::clamp<std::size_t>(units / std::max<std::size_t>(least, 1), 1,
                                 static_cast<std::size_t>(std::max(threads, 1)));
}

// Runs each(k) for every piece k, pieces 1 and up on threads of their own
// and 0 on the caller's; what one throws comes out here.
template <typename Each>
void InPieces(std::size_t pieces, const Each& each) {
  std::vector<std::future<void>> side;
  for (std::size_t k = 1; k < pieces; ++k) side.push_back(std::async(std::launch::async, each, k));
  each(std::size_t{0});
  for (std::future<void>& piece : side) piece.get();
}

// Where up to `pieces` pieces of `text` start, each at a line start (after
// an LF) from an equal share on, then the text's end: fewer where lines
// are longer than a share. A start `mayStart` refuses gives way to the
// next line's.
template <typename MayStart>
std::vector<std::size_t> LinePieces(std::string_view text, std::size_t pieces, const MayStart& mayStart) {
  std::vector<std::size_t> from{0};
  for (std::size_t k = 1; k < pieces; ++k) {
    std::size_t lf = text.find('\n', text.size() * k / pieces);
    while (lf != std::string_view::npos && !mayStart(lf + 1)) lf = text.find('\n', lf + 1);
    if (lf != std::string_view::npos && lf + 1 > from.back() && lf + 1 < text.size()) from.push_back(lf + 1);
  }
  from.push_back(text.size());
  return from;
}

inline std::vector<std::size_t> LinePieces(std::string_view text, std::size_t pieces) {
  return LinePieces(text, pieces, [](std::size_t) { return true; });
}
