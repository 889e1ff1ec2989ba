/*
 * Writes a finding as report text, appended to the caller's string or returned as a new one.
 */
#include "finding.h"

#include <charconv>

void AppendFinding(std::string& out, const Finding& finding) {
  // A 64-bit line number needs at most 20 characters, so to_chars always has room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, finding.line).ptr;
  out += "Line ";
  out.append(digits, end);
  out += ": ";
  AppendRuleText(out, finding.rule, finding.keyword);
  out += "   ==> ";
  out += finding.snippet;
}

std::string FormatFinding(const Finding& finding) {
  std::string line;
  AppendFinding(line, finding);
  return line;
}
