/*
 * Gives DeclaresV2 whole script texts and compares its yes or no with a table that covers how the
 * version may be written, where the directive may stand, and near misses in its spelling.
 */
#include "v2_declaration.h"

#include <gtest/gtest.h>

namespace {

TEST(DeclaresV2, ARequiresDirectiveForV2InTheHead) {
  // The version is judged as a whole number, so 10.0 counts as v2 or later, and a bound from above
  // such as <=2.0 does not, though 2.0 itself meets it. Comments, blank lines and other directives
  // may come before the directive, but x := 1 ends the head.
  const std::pair<const char*, bool> cases[] = {
      {"#Requires AutoHotkey v2.0\nx := 1\n", true},
      {"#requires autohotkey V2\n", true},
      {"#Requires AutoHotkey 2.1-alpha.3\n", true},
      {"#Requires AutoHotkey >=2\n", true},
      {"#Requires AutoHotkey >=v2.0 64-bit\n", true},
      {"  #Requires \t AutoHotkey\t v2.0+ ; for v2\r\n", true},
      {"#Requires AutoHotkey 10.0", true},
      {"\xEF\xBB\xBF#Requires AutoHotkey v2.0\r\n", true},
      {"; about\r\n\r\n/* a block\r\n  if x = 1\r\n*/\r\n#SingleInstance Force\r\n#Requires AutoHotkey v2.0\r\n", true},
      {"/* one line */\n#Requires AutoHotkey v2\n", true},
      {"/* ends at the end\nof a line */\n#Requires AutoHotkey v2\n", true},
      {"#Requires AutoHotkey v1.1.33+\n", false},
      {"#Requires AutoHotkey >=1.1 <2\n", false},
      {"#Requires AutoHotkey <2\n", false},
      {"#Requires AutoHotkey <=2.0\n", false},
      {"; #Requires AutoHotkey v2.0\n", false},
      {"/*\n#Requires AutoHotkey v2.0\n*/\n", false},
      {"x := 1\n#Requires AutoHotkey v2.0\n", false},
      {"#Requires AutoHotkeyX v2\n", false},
      {"#RequiresAutoHotkey v2\n", false},
      {"#Requires AutoHotkey v2x\n", false},
      {"#Requires AutoHotkey\n", false},
      {"#Requires AutoHotkey v\n", false},
      {"", false},
      {"#NoEnv\n\x1a#Requires AutoHotkey v2\n", false},  // Ctrl-Z ends the text
  };
  for (const auto& [text, v2] : cases) EXPECT_EQ(DeclaresV2(text), v2) << text;
}

}  // namespace
