#pragma once

#include <array>
#include <string_view>

// A set of bytes given by the list of its members; the table makes a
// membership test one lookup.
struct CharSet {
  explicit constexpr CharSet(std::string_view members) : table{} {
    for (char c : members) table[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool Has(char c) const { return table[static_cast<unsigned char>(c)]; }
  std::array<bool, 256> table;
};

inline constexpr CharSet BlankChars{" \t"};
inline constexpr CharSet IdentChars{
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_%"};
inline constexpr CharSet LoopFollowers{"{%0123456789"};
