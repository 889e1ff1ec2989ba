#pragma once

#include <string>

// A report ends in the time its check took, which depends on the machine.
// Tests compare the timing line's form and take its figure out: each
// "Successful check at D.D seconds" (any digits before the separator, '.'
// or ',', and one after it) becomes "Successful check at #.# seconds", the
// separator kept. A line of another form stays as it is, so a comparison
// with the expected text fails on it.
template <class Char>
std::basic_string<Char> WithoutTime(std::basic_string<Char> text) {
  constexpr const char* kHead = "Successful check at ";
  constexpr const char* kTail = " seconds";
  const auto widen = [](const char* s) { return std::basic_string<Char>(s, s + std::char_traits<char>::length(s)); };
  const std::basic_string<Char> start = widen(kHead), end = widen(kTail);
  const auto digit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
  for (std::size_t at = text.find(start); at != std::basic_string<Char>::npos; at = text.find(start, at + 1)) {
    std::size_t i = at + start.size(), first = i;
    while (i < text.size() && digit(text[i])) ++i;
    if (i == first || i + 2 > text.size() || (text[i] != Char('.') && text[i] != Char(',')) || !digit(text[i + 1]))
      continue;
    if (text.compare(i + 2, end.size(), end) != 0) continue;
    const Char separator = text[i];
    text.replace(first, i + 2 - first, {Char('#'), separator, Char('#')});
  }
  return text;
}
