#include "line_scan.h"

#include <algorithm>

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
