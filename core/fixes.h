#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules.h"
#include "script_model.h"
#include "script_reader.h"

// The rewrites that mend a finding, as data: each is a list of byte edits of
// the script's text (as the rules read it: UTF-16 decoded), a title, and
// whether the script does the same afterwards. docs/rules.md gives each
// one's reason in AutoHotkey v1's documentation.

// The bytes [offset, offset + length) of the text replaced with `text`. A
// line break in `text` is the line end of the line it is written on.
struct FixEdit {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string text;
};

struct Fix {
  std::int64_t line = 0;  // the finding's line, from 1
  int rule = 0;
  // Safe: what the script does stays the same, as v1's documentation says.
  // An unsafe fix changes it, as its title says.
  bool safe = true;
  std::string title;
  std::vector<FixEdit> edits;  // in text order, none overlapping another
};

// A finding to mend: its line (from 1) and its rule.
struct FindingAt {
  std::int64_t line = 0;
  int rule = 0;
  bool operator==(const FindingAt&) const = default;
};

// The fixes that each finding of `targets` has in `text`, safe ones first
// for each finding; none for a line inside a continuation section or a
// block comment, none that would touch a comment's text. Not yet checked
// against one another or against the text they make (see ApplyFixes).
// `lines`, when given, gets the text's lines (SplitHeldLines, to its end),
// which ApplyFixes may take. Without `titles` the fixes have none: only
// what offers them to a person reads them.
std::vector<Fix> FixesFor(std::string_view text, const std::vector<FindingAt>& targets,
                          std::int32_t tabWidth, std::vector<HeldLine>* lines = nullptr, bool titles = true);
// Findings whose fixes a thread of its own finds: some milliseconds' work.
inline constexpr std::size_t kFindingsAPiece = 8192;

// The same with the text's model read already: ReadScriptModel(text); on
// up to `threads` threads, each taking at least kFindingsAPiece findings.
std::vector<Fix> FixesFor(std::string_view text, ScriptModel model, const std::vector<FindingAt>& targets,
                          std::int32_t tabWidth, std::vector<HeldLine>* lines = nullptr, bool titles = true,
                          int threads = 1);

// The text after fixes, and the fixes it took.
struct FixedText {
  std::string text;
  std::vector<Fix> applied;  // in text order
  bool clashed = false;  // a fix was left out only for meeting another: a next pass may take it
};

// Applies as many of `fixes` as give no new finding: a fix whose edits meet
// those of one taken already is left out, and so is one after which the
// text checks with a finding the original did not have, or still with the
// one it mends (found by checking the whole text again, as blocks read
// across lines).
// `before`, when given, is FindingsIn(text, tabWidth), found already;
// `lines` the text's lines, split already. With `threads` above one, the
// text the fixes make is checked on the others while its lines' origins
// are found.
FixedText ApplyFixes(std::string_view text, std::vector<Fix> fixes, std::int32_t tabWidth,
                     const std::vector<FindingAt>* before = nullptr, const std::vector<HeldLine>* lines = nullptr,
                     int threads = 1);

// Bytes of a text that a thread of its own checks: some milliseconds' work.
inline constexpr std::size_t kCheckBytesAPiece = std::size_t{4} << 20;

// Every finding of the checker in `text`, all pitfall rules, in report
// order; on up to `threads` threads, each checking `bytesAPiece` bytes or
// more.
std::vector<FindingAt> FindingsIn(std::string_view text, std::int32_t tabWidth, int threads = 1,
                                  std::size_t bytesAPiece = kCheckBytesAPiece);
