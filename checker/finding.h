#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rules.h"

// A part of a line that the reader did not hold, only counted: a line's
// statement past kHeldLine bytes (script_reader.h). A view of the line
// skips its `bytes` bytes at offset `at`; `units` is what they count in
// UTF-16, and `valid` whether they are well-formed UTF-8. No gap: `at` is
// npos.
struct LineGap {
  std::size_t at = std::string_view::npos;
  std::size_t bytes = 0;
  std::int64_t units = 0;
  bool valid = true;
  // The offset in the line that `offset` in the view stands for: past the
  // gap from its start on.
  std::size_t InLine(std::size_t offset) const { return offset >= at ? offset + bytes : offset; }
};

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
  LineGap gap{};  // what `statement` skips of the line, when its statement was too long to hold
  // Set when the finding is accepted, by a comment of the script or by a
  // baseline: it is then not reported, and only formats that show accepted
  // findings (SARIF) write it.
  enum class Accepted : char { No, ByComment, ByBaseline };
  Accepted accepted = Accepted::No;
};

// "Line N: " + rule text + "   ==> " + snippet.
std::string FormatFinding(const Finding& finding);
void AppendFinding(std::string& out, const Finding& finding);
