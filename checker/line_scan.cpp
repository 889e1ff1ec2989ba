#include "line_scan.h"

#include <algorithm>

namespace {

bool IsBelow33(char c) { return static_cast<unsigned char>(c) < 33; }

}  // namespace

std::string_view NormaliseLine(std::string_view raw) {
  std::string_view line = raw.substr(0, raw.find(';'));
  std::size_t len = line.size();
  while (len > 0 && IsBelow33(line[len - 1])) --len;
  return line.substr(0, len);
}

std::string_view SnippetOf(std::string_view normalised) {
  std::size_t start = 0;
  while (start < normalised.size() && IsBelow33(normalised[start])) ++start;
  return normalised.substr(start, kMaxSnippet);
}

std::string_view TakeRun(Cursor& cursor, std::string_view line, const CharSet& set) {
  const auto len = static_cast<Cursor>(line.size());
  if (cursor <= 0 || cursor > len) {
    cursor = 0;
    return {};
  }
  const Cursor start = cursor;
  Cursor i = start;
  while (i <= len && set.Has(line[i - 1])) ++i;
  if (i <= len) {
    cursor = i;
    return line.substr(start - 1, i - start);
  }
  cursor = 0;
  return line.substr(start - 1, std::min<std::size_t>(len - start + 1, kMaxRunAtEnd));
}

bool IsCharAt(Cursor pos, std::string_view line, const CharSet& set) {
  if (pos <= 0 || pos > static_cast<Cursor>(line.size())) return false;
  return set.Has(line[pos - 1]);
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
