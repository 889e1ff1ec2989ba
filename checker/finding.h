#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rules.h"

// One finding of the checker. The views point into the line being checked
// and are valid only while the finding is being reported.
struct Finding {
  std::int64_t line = 0;      // 1-based physical line number
  int rule = 0;               // its number in the rule table
  std::string_view keyword;   // the block's keyword for rule 1, empty otherwise
  std::string_view snippet;   // the trimmed line, at most 200 bytes
  bool snippetCutInCharacter = false;  // the 200-byte cut split a UTF-8 character
  // The line from its first byte to the end of its statement (before a
  // comment and trailing blanks); the snippet lies within it.
  std::string_view statement;
  // Set when the finding is accepted, by a comment of the script or by a
  // baseline: it is then not reported, and only formats that show accepted
  // findings (SARIF) write it.
  enum class Accepted : char { No, ByComment, ByBaseline };
  Accepted accepted = Accepted::No;
};

// "Line N: " + rule text + "   ==> " + snippet.
std::string FormatFinding(const Finding& finding);
void AppendFinding(std::string& out, const Finding& finding);
