#include "glob.h"

#include <cstdint>
#include <vector>

#include "utf8.h"

namespace {

std::vector<std::string_view> Names(std::string_view path) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    names.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return names;
    start = slash + 1;
  }
}

// The pattern's names: "." and a last empty one (a trailing "/") dropped,
// runs of "**" taken as one.
std::vector<std::string_view> PatternNames(std::string_view pattern) {
  std::vector<std::string_view> names;
  for (std::string_view name : Names(pattern)) {
    if (name == "." || (name == "**" && !names.empty() && names.back() == "**")) continue;
    names.push_back(name);
  }
  if (names.size() > 1 && names.back().empty()) names.pop_back();
  return names;
}

char32_t Fold(char32_t c, bool ignoreCase) {
  return ignoreCase && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// The character at `at` in UTF-8, moving past it; a byte that starts none
// stands for itself.
char32_t NextChar(std::string_view s, std::size_t& at) {
  const Utf8Char c = DecodeUtf8(s, at);
  if (!c.valid) return static_cast<unsigned char>(s[at++]);
  at += c.length;
  return c.cp;
}

// Where the class that opens at `open` ('[') closes, npos when it does not.
std::size_t ClassEnd(std::string_view pattern, std::size_t open) {
  std::size_t i = open + 1;
  if (i < pattern.size() && pattern[i] == '!') ++i;
  if (i < pattern.size() && pattern[i] == ']') ++i;  // a first ']' is itself
  const std::size_t close = pattern.find(']', i);
  return close;
}

bool InClass(std::string_view members, char32_t c, bool ignoreCase) {
  bool negated = false;
  std::size_t i = 0;
  if (!members.empty() && members[0] == '!') {
    negated = true;
    i = 1;
  }
  bool in = false;
  c = Fold(c, ignoreCase);
  while (i < members.size()) {
    const char32_t low = NextChar(members, i);
    char32_t high = low;
    if (i + 1 < members.size() && members[i] == '-') {
      ++i;
      high = NextChar(members, i);
    }
    if (Fold(low, ignoreCase) <= c && c <= Fold(high, ignoreCase)) in = true;
    if (ignoreCase && low <= c && c <= high) in = true;
  }
  return in != negated;
}

// One name against one pattern name without "**": backtracking to the
// last '*' only, which is linear for every pattern but a few stars.
bool NameMatches(std::string_view pattern, std::string_view name, bool ignoreCase) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      std::size_t next = n;
      const char32_t c = NextChar(name, next);
      if (pattern[p] == '?') {
        ++p;
        n = next;
        continue;
      }
      const std::size_t close = pattern[p] == '[' ? ClassEnd(pattern, p) : std::string_view::npos;
      if (close != std::string_view::npos) {
        if (InClass(pattern.substr(p + 1, close - p - 1), c, ignoreCase)) {
          p = close + 1;
          n = next;
          continue;
        }
      } else {
        std::size_t q = p;
        if (Fold(NextChar(pattern, q), ignoreCase) == Fold(c, ignoreCase)) {
          p = q;
          n = next;
          continue;
        }
      }
    }
    if (starP == std::string_view::npos) return false;
    // The last star takes one more character.
    p = starP;
    NextChar(name, starN);
    n = starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string GlobError(std::string_view pattern) {
  if (pattern.empty()) return "an empty pattern matches nothing";
  if (pattern.find('\\') != std::string_view::npos)
    return "patterns take / between names, on every system";
  if (pattern[0] == '/' || (pattern.size() > 1 && pattern[1] == ':'))
    return "patterns are relative to the settings file's folder";
  const std::vector<std::string_view> names = PatternNames(pattern);
  for (std::string_view name : names) {
    if (name.empty()) return "a pattern has no empty name between two /";
    if (name == "..") return "patterns do not reach above the settings file's folder";
    if (name != "**" && name.find("**") != std::string_view::npos)
      return "** stands alone between two /";
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (name[i] != '[') continue;
      const std::size_t close = ClassEnd(name, i);
      if (close == std::string_view::npos) return "a [ has no ] to close it";
      i = close;
    }
  }
  return {};
}

bool GlobMatches(std::string_view pattern, std::string_view path, bool ignoreCase) {
  const std::vector<std::string_view> want = PatternNames(pattern);
  const std::vector<std::string_view> names = Names(path);
  // matches[i][j]: the pattern's names from i on match the path's from j
  // on. A pattern that runs out first has matched a folder of the path.
  const std::size_t columns = names.size() + 1;
  std::vector<std::uint8_t> matches((want.size() + 1) * columns, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint8_t& { return matches[i * columns + j]; };
  for (std::size_t j = 0; j <= names.size(); ++j) at(want.size(), j) = j > 0 || want.empty();
  for (std::size_t i = want.size(); i-- > 0;) {
    for (std::size_t j = names.size() + 1; j-- > 0;) {
      if (want[i] == "**") {
        // None of the path's names, or one more.
        at(i, j) = at(i + 1, j) || (j < names.size() && at(i, j + 1));
      } else {
        at(i, j) = j < names.size() && at(i + 1, j + 1) && NameMatches(want[i], names[j], ignoreCase);
      }
    }
  }
  // A pattern of "**" alone matches from the start, but a path has a name.
  return at(0, 0) && !names.empty();
}
