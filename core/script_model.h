#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "script_reader.h"

// What the fixes know of a script before they touch it, read as AutoHotkey
// v1 reads it (docs/rules.md, "Fixes", gives the pages): its lines as the
// checker splits them, what each line is to v1, which statements own the
// statement below them, and what anywhere in the script may change how a
// line reads or runs.

// What a line is to v1.
enum class LineKind : unsigned char {
  Blank,         // nothing but blanks, or a comment
  Statement,     // code
  Label,         // a hotkey, a hotstring or a label
  Section,       // a continuation section, from its "(" line to its ")" line
  CommentBlock,  // from a line that starts with "/*" to the one that closes it
  Class,         // a class, from its line to its closing brace
  PastCtrlZ,     // the line with a Ctrl-Z and those after it: the checker stops there, v1 reads on
};

struct ModelLine {
  LineKind kind = LineKind::Blank;
  // v1 joins the line to the statement above (an operator or a comma
  // first), or a line below or a section is joined to it: its statement
  // goes on over other lines.
  bool joined = false;
  // A statement that owns the statement on the next line: IF in every
  // form, the IfXxx commands, ELSE and TRY alone or before one of these,
  // LOOP, WHILE, FOR, CATCH and FINALLY, without a brace of their own.
  bool ownsNext = false;
  // Whether no fix may touch the line: anything but a blank line or a
  // statement read whole.
  bool Alone() const { return joined || (kind != LineKind::Blank && kind != LineKind::Statement); }
};

// What anywhere in a script or an #Include'd file may change, which some
// fixes depend on (and CallsALibrary, below). Words are looked for in the whole
// text, comments and strings too, so that what is in doubt counts as there.
struct ScriptContext {
  bool autoTrim = false;          // AutoTrim: a legacy assignment's trimming
  bool stringCaseSense = false;   // StringCaseSense: a legacy IF's comparison of text
  bool syntaxDirectives = false;  // #CommentFlag, #EscapeChar, #DerefChar, #Delimiter
  bool include = false;           // #Include or #IncludeAgain: settings and syntax not seen here
  bool ownTrim = false;           // a line that may define a function Trim
  bool binaryData = false;        // ClipboardAll, or FileRead's *c: data that Trim() would not keep
};

struct ScriptModel {
  std::vector<HeldLine> lines;  // the checker's lines, then the rest of the text past a Ctrl-Z
  std::vector<ModelLine> model;  // one per line
  std::size_t checkedLines = 0;  // how many of `lines` the checker reads
  ScriptContext context;
};

// The bytes of `line` of `text` as v1 reads them: a UTF-8 byte order mark
// is no part of line 1.
inline std::string_view LineBytes(std::string_view text, const HeldLine& line) {
  std::string_view raw = text.substr(line.start, line.end - line.start);
  if (line.start == 0 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  return raw;
}

// Lines of a script that a thread of their own reads for the model: about
// 2.4 MB of a public script's lines, some milliseconds' work, which a
// thread's start costs a hundredth of.
inline constexpr std::size_t kModelLinesAPiece = std::size_t{1} << 16;
// Bytes of a script whose lines a thread of its own splits: about a
// millisecond's work.
inline constexpr std::size_t kModelBytesAPiece = std::size_t{4} << 20;

// Reads `text` (as the rules read it: UTF-16 decoded; a UTF-8 byte order
// mark on line 1 is no part of the line) into its model; on up to
// `threads` threads, each taking a piece of at least `linesAPiece` lines.
ScriptModel ReadScriptModel(std::string_view text, int threads = 1, std::size_t linesAPiece = kModelLinesAPiece);

// Whether the script calls a function that it does not define and v1 does
// not build in: v1 includes it from a library, whose settings are not seen
// here. Read only when a fix asks, as it takes a look at every call.
bool CallsALibrary(std::string_view text, const ScriptModel& model);

// v1's comment blocks (Scripts page, Comments): a line that starts with
// "/*" opens one, and the line that starts or ends with "*/" closes it.
// Returns whether the line, its blanks trimmed, belongs to one; `inBlock`
// tells, before and after, whether one is open.
// Inline: it is asked of every line of the model.
inline bool InCommentBlock(std::string_view trimmed, bool& inBlock) {
  if (inBlock) {
    if (trimmed.starts_with("*/") || trimmed.ends_with("*/")) inBlock = false;
    return true;
  }
  if (!trimmed.starts_with("/*")) return false;
  inBlock = !trimmed.ends_with("*/") || trimmed.size() < 4;
  return true;
}

// Whether a statement (blanks around it trimmed, without its comment) is a
// hotkey, a hotstring or a label.
bool IsLabelLine(std::string_view statement);

// Whether a statement owns the one on the next line (see ModelLine).
bool OwnsNextStatement(std::string_view statement);

// Whether a statement is one v1 runs on its own: code that owns no other
// statement, opens or closes no block and is no label or directive.
bool IsSimpleStatement(std::string_view statement);
