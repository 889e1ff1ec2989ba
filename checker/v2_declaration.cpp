/*
 * Tells from a script's opening lines whether it is written for v2. ScanHead feeds lines to one
 * HeadScan, which carries the comment state from line to line and passes directives to
 * IsV2Requirement. The first verdict other than Undecided ends the reading.
 */
#include "v2_declaration.h"

#include "line_scan.h"

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsV2Requirement(std::string_view directive) {
  std::string_view s = TrimBlanks(directive);
  if (!TakeWord(s, "#REQUIRES") || s.empty() || !BlankChars.Has(s.front())) return false;
  s = TrimBlanks(s);
  if (!TakeWord(s, "AUTOHOTKEY") || s.empty() || !BlankChars.Has(s.front())) return false;
  s = TrimBlanks(s);
  // The first requirement: only a lower bound or an exact version names
  // the versions the script is for; "<2" or "<=1.1" says it is not v2.
  if (StartsWith(s, "<")) return false;
  if (StartsWith(s, ">=")) s.remove_prefix(2);
  else if (StartsWith(s, ">") || StartsWith(s, "=")) s.remove_prefix(1);
  s = TrimBlanks(s);
  if (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
  std::size_t digits = 0;
  unsigned long major = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
    // Stops growing once it reaches 1000, so a long run of digits cannot overflow and still counts
    // as 2 or higher.
    if (major < 1000) major = major * 10 + static_cast<unsigned long>(s[digits] - '0');
    ++digits;
  }
  if (digits == 0) return false;
  // The major version ends the word or is followed by its minor part, a
  // pre-release or build tag, or "+".
  if (digits < s.size() && !BlankChars.Has(s[digits]) && s[digits] != '.' && s[digits] != '-' &&
      s[digits] != '+')
    return false;
  return major >= 2;
}

HeadScan::Verdict HeadScan::Line(std::string_view line) {
  if (first_) {
    first_ = false;
    // Left in place, the mark would hide a leading '#' or ';' and end the head at once.
    if (StartsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
  }
  const std::string_view text = TrimBlanks(line);
  if (inBlock_) {
    if (StartsWith(text, "*/") || (text.size() >= 2 && text.substr(text.size() - 2) == "*/"))
      inBlock_ = false;
    return Verdict::Undecided;
  }
  if (text.empty() || text.front() == ';') return Verdict::Undecided;
  if (StartsWith(text, "/*")) {
    inBlock_ = text.find("*/", 2) == std::string_view::npos;
    return Verdict::Undecided;
  }
  if (text.front() != '#') return Verdict::NoDeclaration;
  // A directive that declares no v2, such as a requirement of 1.1, settles nothing: a later one
  // may still declare it.
  return IsV2Requirement(NormaliseLine(text)) ? Verdict::DeclaresV2 : Verdict::Undecided;
}

HeadScan::Verdict ScanHead(ScriptReader& script) {
  HeadScan head;
  while (!script.AtEnd()) {
    const HeadScan::Verdict verdict = head.Line(script.ReadLine());
    if (verdict != HeadScan::Verdict::Undecided) return verdict;
  }
  return HeadScan::Verdict::Undecided;
}

// Undecided counts as no here, so an empty script or one of comments alone gives false.
bool DeclaresV2(ScriptReader& script) { return ScanHead(script) == HeadScan::Verdict::DeclaresV2; }

bool DeclaresV2(std::string_view text) {
  MemorySource source(text);
  ScriptReader reader(source);
  return DeclaresV2(reader);
}
