#include "line_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

bool IsBelow33(char c) { return static_cast<unsigned char>(c) < 33; }

}  // namespace

std::string_view SnippetOf(std::string_view normalised) {
  std::size_t start = 0;
  while (start < normalised.size() && IsBelow33(normalised[start])) ++start;
  return normalised.substr(start, kMaxSnippet);
}

std::int64_t IndentWidth(std::string_view line, std::int64_t count, std::int32_t tabWidth) {
  const auto n = std::min<std::int64_t>(std::max<std::int64_t>(count, 0), line.size());
  std::int64_t width = 0;
  for (std::int64_t i = 0; i < n; ++i) width += line[i] == ' ' ? 1 : tabWidth;
  return width;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  // Trimmed already, as many lines are by the time they come here.
  if (s.empty() || (s.front() != ' ' && s.front() != '\t' && !IsBelow33(s.back()))) return s;
  // An indentation is passed over eight bytes at a time: scripts indent
  // most lines, many by eight spaces or more.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = ~kLow7;
    // The high bit of each byte of x that is not zero.
    const auto nonZero = [](std::uint64_t x) { return (((x & kLow7) + kLow7) | x) & kHigh; };
    while (s.size() >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data(), 8);
      const std::uint64_t other = nonZero(word ^ 0x2020202020202020ull) & nonZero(word ^ 0x0909090909090909ull);
      if (other) {
        s.remove_prefix(static_cast<std::size_t>(std::countr_zero(other)) / 8);
        break;
      }
      s.remove_prefix(8);
    }
  }
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && IsBelow33(s.back())) s.remove_suffix(1);
  return s;
}

bool TakeWord(std::string_view& s, std::string_view word) {
  if (s.size() < word.size()) return false;
  // Compared in place: every comment that may be an ignore comment comes
  // here, and most are none.
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = s[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != word[i]) return false;
  }
  s.remove_prefix(word.size());
  return true;
}

bool LineStartFits(std::string_view head) {
  // Room for the words the rules read after the follower, and more: a
  // third word's 8 bytes and the snippet's 200 lie within it.
  constexpr Cursor kRoom = 256;
  Cursor c = 1;
  TakeBlanks(c, head);
  if (c != 0) TakeIdent(c, head);
  if (c != 0) TakeBlanks(c, head);
  if (c != 0) TakeIdent(c, head);
  if (c != 0) TakeBlanks(c, head);
  return c != 0 && c + kRoom <= static_cast<Cursor>(head.size());
}
