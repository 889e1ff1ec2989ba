/*
 * Builds the edits that make a script ignore a rule, on one line or in the whole file, by
 * extending a fitting ignore comment or inserting a new one. Both ways return nothing when that
 * comment already has the rule, or when the place lies in a continuation section. The text itself
 * is not changed; the caller gets an insertion to apply. Lines count from 0 in the edits but from
 * 1 in what ScanLine takes and finds.
 */
#include "code_actions.h"

#include <vector>

#include "ignore_comments.h"

namespace {

struct LineSpan {
  std::size_t start, end;  // the line's bytes, without its line end
};

// The spans of lines 0 to `last`, fewer when the text ends first.
std::vector<LineSpan> LinesUpTo(std::string_view text, std::int64_t last) {
  std::vector<LineSpan> lines;
  std::size_t start = 0;
  // A start equal to the size is allowed, so an empty text still gives one empty line.
  for (std::int64_t i = 0; i <= last && start <= text.size(); ++i) {
    const std::size_t end = FindLineEnd(text, start);
    lines.push_back({start, end});
    if (end == text.size()) break;
    start = NextLine(text, end);
  }
  return lines;
}

char FirstNonBlank(std::string_view line) {
  for (const char c : line)
    if (c != ' ' && c != '\t') return c;
  // A blank line gives a character that matches neither parenthesis.
  return '\0';
}

}  // namespace

bool InContinuationSection(std::string_view text, std::int64_t line) {
  bool inSection = false;
  const std::vector<LineSpan> lines = LinesUpTo(text, line);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const char first = FirstNonBlank(text.substr(lines[i].start, lines[i].end - lines[i].start));
    const bool opens = !inSection && first == '(';
    if (static_cast<std::int64_t>(i) == line) return inSection || opens;
    if (opens) inSection = true;
    else if (inSection && first == ')') inSection = false;
  }
  return false;
}

std::optional<TextEdit> IgnoreNextLineEdit(std::string_view text, std::int64_t line, int rule,
                                           PositionEncoding encoding) {
  if (line < 0 || InContinuationSection(text, line)) return std::nullopt;
  const std::vector<LineSpan> lines = LinesUpTo(text, line);
  if (static_cast<std::int64_t>(lines.size()) <= line) return std::nullopt;
  const std::string_view target = text.substr(lines[line].start, lines[line].end - lines[line].start);
  const std::string code = RuleOf(rule).code;

  // An ignore-next-line comment just above takes the rule too.
  if (line > 0) {
    const std::string_view above = text.substr(lines[line - 1].start, lines[line - 1].end - lines[line - 1].start);
    IgnoreComments found;
    ScanLine(found, line, above);
    for (const IgnoreComments::Comment& comment : found.comments) {
      if (comment.applies != line + 1) continue;
      if (HasRule(comment.rules, rule)) return std::nullopt;
      // The code goes before trailing blanks, so it directly follows the comment's last word.
      std::size_t end = above.size();
      while (end > 0 && (above[end - 1] == ' ' || above[end - 1] == '\t')) --end;
      const TextPosition at{line - 1, CharactersIn(above, end, encoding)};
      return TextEdit{at, at, ", " + code};
    }
  }
  // A new comment line, with the line's indentation and line end.
  const std::size_t indent = target.find_first_not_of(" \t");
  // A line of blanks only is all indentation.
  const std::string_view blanks = target.substr(0, indent == std::string_view::npos ? target.size() : indent);
  const std::size_t after = lines[line].end;
  // The target's own line end is copied; a last line without one goes by the line above.
  const char* lineEnd = "\n";
  if (after < text.size() && text[after] == '\r') lineEnd = after + 1 < text.size() && text[after + 1] == '\n' ? "\r\n" : "\r";
  else if (after == text.size() && line > 0 && text[lines[line - 1].end] == '\r') lineEnd = "\r\n";
  const TextPosition at{line, 0};
  return TextEdit{at, at, std::string(blanks) + "; ahk-pitfalls: ignore-next-line " + code + lineEnd};
}

std::optional<TextEdit> IgnoreFileEdit(std::string_view text, int rule, PositionEncoding encoding) {
  if (InContinuationSection(text, 0)) return std::nullopt;
  const std::vector<LineSpan> lines = LinesUpTo(text, 0);
  const std::string_view first = text.substr(lines[0].start, lines[0].end - lines[0].start);
  const std::string code = RuleOf(rule).code;
  IgnoreComments found;
  ScanLine(found, 1, first);
  for (const IgnoreComments::Comment& comment : found.comments) {
    // Here 0 marks a comment for the whole file; comments for single lines are passed over.
    if (comment.applies != 0) continue;
    if (HasRule(comment.rules, rule)) return std::nullopt;
    std::size_t end = first.size();
    while (end > 0 && (first[end - 1] == ' ' || first[end - 1] == '\t')) --end;
    const TextPosition at{0, CharactersIn(first, end, encoding)};
    return TextEdit{at, at, ", " + code};
  }
  // A line of its own above the first, with the first line's end.
  const std::size_t after = lines[0].end;
  const char* lineEnd = "\n";
  if (after < text.size() && text[after] == '\r') lineEnd = after + 1 < text.size() && text[after + 1] == '\n' ? "\r\n" : "\r";
  const TextPosition at{0, 0};
  return TextEdit{at, at, "; ahk-pitfalls: ignore-file " + code + lineEnd};
}
