#include "script_model.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>

#include "line_scan.h"
#include "pieces.h"
#include "simd.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The bytes of a v1 name: letters, digits and _ # @ $ (Variables page), and
// every non-ASCII byte, which v1 takes in names too.
constexpr auto kNameBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0; c < 256; ++c)
    bytes[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
               c == '@' || c == '$' || c >= 0x80;
  return bytes;
}();
bool IsNameByte(char c) { return kNameBytes[static_cast<unsigned char>(c)]; }
// The first letters of the words that own the next statement.
constexpr auto kOwnerFirst = [] {
  std::array<bool, 256> bytes{};
  for (const char c : std::string_view("iIeEtTlLwWfFcC")) bytes[static_cast<unsigned char>(c)] = true;
  return bytes;
}();
// The first characters of a line that v1 joins to the line above: operators
// and the comma; "(" opens a continuation section.
constexpr auto kJoinsFirst = [] {
  std::array<bool, 256> bytes{};
  for (const char c : std::string_view("(),.+-*/&|=<>!~^?:\"")) bytes[static_cast<unsigned char>(c)] = true;
  return bytes;
}();

std::string_view WordAt(std::string_view s, std::size_t at) {
  std::size_t end = at;
  while (end < s.size() && IsNameByte(s[end])) ++end;
  return s.substr(at, end - at);
}

std::string_view SkipBlanks(std::string_view s) {
  std::size_t at = 0;
  while (at < s.size() && IsBlank(s[at])) ++at;
  return s.substr(at);
}

bool OneOf(std::string_view upper, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), upper) != words.end();
}

// The IfXxx commands (If, IfEqual and IfExist pages): each owns the
// statement below it, as IF does.
bool IsIfCommand(std::string_view upper) {
  return OneOf(upper, {"IFEQUAL", "IFNOTEQUAL", "IFLESS", "IFLESSOREQUAL", "IFGREATER", "IFGREATEROREQUAL",
                       "IFEXIST", "IFNOTEXIST", "IFINSTRING", "IFNOTINSTRING", "IFWINACTIVE",
                       "IFWINNOTACTIVE", "IFWINEXIST", "IFWINNOTEXIST", "IFMSGBOX"});
}

// A key as a hotkey names it: one character, or a key name (F1, Numpad0,
// LButton, vk1B, sc01D).
bool TakeKey(std::string_view& s) {
  if (s.empty() || IsBlank(s[0])) return false;
  const std::string_view word = WordAt(s, 0);
  s.remove_prefix(word.empty() ? 1 : word.size());
  return true;
}

// v1's functions (Functions page, the list of built-in functions), and the
// words of the language that a parenthesis may follow: a call of any other
// name that the script does not define is a library's.
constexpr std::string_view kBuiltIns[] = {
    "ABS", "ACOS", "AND", "ARRAY", "ASC", "ASIN", "ATAN", "BETWEEN", "BYREF", "CASE", "CATCH", "CEIL", "CHR",
    "COMOBJ", "COMOBJACTIVE", "COMOBJARRAY", "COMOBJCONNECT", "COMOBJCREATE", "COMOBJECT", "COMOBJENWRAP",
    "COMOBJERROR", "COMOBJFLAGS", "COMOBJGET", "COMOBJMISSING", "COMOBJPARAMETER", "COMOBJQUERY", "COMOBJTYPE",
    "COMOBJUNWRAP", "COMOBJVALUE", "CONTAINS", "COS", "DLLCALL", "ELSE", "EXCEPTION", "EXP", "FILEEXIST",
    "FILEOPEN", "FINALLY", "FLOOR", "FOR", "FORMAT", "FUNC", "GETKEYNAME", "GETKEYSC", "GETKEYSTATE", "GETKEYVK",
    "GLOBAL", "HOTSTRING", "IF", "IL_ADD", "IL_CREATE", "IL_DESTROY", "IN", "INPUTHOOK", "INSTR", "IS", "ISBYREF",
    "ISFUNC", "ISLABEL", "ISOBJECT", "LN", "LOADPICTURE", "LOCAL", "LOG", "LOOP", "LTRIM", "LV_ADD", "LV_DELETE",
    "LV_DELETECOL", "LV_GETCOUNT", "LV_GETNEXT", "LV_GETTEXT", "LV_INSERT", "LV_INSERTCOL", "LV_MODIFY",
    "LV_MODIFYCOL", "LV_SETIMAGELIST", "MAX", "MENUGETHANDLE", "MENUGETNAME", "MIN", "MOD", "NEW", "NOT",
    "NUMGET", "NUMPUT", "OBJADDREF", "OBJBINDMETHOD", "OBJCLONE", "OBJCOUNT", "OBJDELETE", "OBJECT",
    "OBJGETADDRESS", "OBJGETBASE", "OBJGETCAPACITY", "OBJHASKEY", "OBJINSERT", "OBJINSERTAT", "OBJLENGTH",
    "OBJMAXINDEX", "OBJMININDEX", "OBJNEWENUM", "OBJPOP", "OBJPUSH", "OBJRAWGET", "OBJRAWSET", "OBJRELEASE",
    "OBJREMOVE", "OBJREMOVEAT", "OBJSETBASE", "OBJSETCAPACITY", "ONCLIPBOARDCHANGE", "ONERROR", "ONEXIT",
    "ONMESSAGE", "OR", "ORD", "REGEXMATCH", "REGEXREPLACE", "REGISTERCALLBACK", "RETURN", "ROUND", "RTRIM",
    "SB_SETICON", "SB_SETPARTS", "SB_SETTEXT", "SIN", "SQRT", "STATIC", "STRGET", "STRLEN", "STRPUT",
    "STRREPLACE", "STRSPLIT", "SUBSTR", "SWITCH", "TAN", "THROW", "TRIM", "TRY", "TV_ADD", "TV_DELETE", "TV_GET",
    "TV_GETCHILD", "TV_GETCOUNT", "TV_GETNEXT", "TV_GETPARENT", "TV_GETPREV", "TV_GETSELECTION", "TV_GETTEXT",
    "TV_MODIFY", "TV_SETIMAGELIST", "UNTIL", "VARSETCAPACITY", "WHILE", "WINACTIVE", "WINEXIST"};

bool IsBuiltIn(std::string_view upper) {
  static const std::unordered_set<std::string_view> names(std::begin(kBuiltIns), std::end(kBuiltIns));
  return names.count(upper) != 0;
}

// Names of functions called are compared in a buffer of this size; v1's
// names take up to 253 characters (Variables page), longer ones are rare.
constexpr std::size_t kLongestName = 64;

// What a word of 8 to 16 bytes tells of the script's context: those it
// looks for start with a, s, c, f or #. `after` is the text from the
// word's end.
void NoteWord(std::string_view word, std::string_view after, ScriptContext& context) {
  switch (word[0] | 0x20) {
    case 'a': context.autoTrim = context.autoTrim || IsWord(word, "AUTOTRIM"); break;
    case 's': context.stringCaseSense = context.stringCaseSense || IsWord(word, "STRINGCASESENSE"); break;
    case 'c': context.binaryData = context.binaryData || IsWord(word, "CLIPBOARDALL"); break;
    case 'f':
      // FileRead, Var, *c File: the clipboard's binary data.
      if (IsWord(word, "FILEREAD")) {
        const std::string upper = UpperAscii(after.substr(0, std::min(after.find_first_of("\r\n"), after.size())));
        if (upper.find("*C") != std::string::npos) context.binaryData = true;
      }
      break;
    case '#':
      if (IsWord(word, "#INCLUDE") || IsWord(word, "#INCLUDEAGAIN")) context.include = true;
      else if (IsWord(word, "#COMMENTFLAG") || IsWord(word, "#ESCAPECHAR") || IsWord(word, "#DEREFCHAR") ||
               IsWord(word, "#DELIMITER"))
        context.syntaxDirectives = true;
      break;
    default: break;
  }
}

constexpr std::size_t kBlock = 64;

// Of the 64 bytes at p, those that may be in a v1 name, and those that may
// start a word NoteWord looks at: a, s, c, f in either case, or #.
struct BlockNames {
  std::uint64_t names, firsts;
};
#if AHK_SSE2
BlockNames NameMask(const char* p) {
  // Signed compares: bytes from 0x80 up are negative, below every range,
  // and name bytes all the same, which their sign bit tells.
  auto in = [](const __m128i& v, char lo, char hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))));
  };
  auto is = [](const __m128i& v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  BlockNames out{0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const __m128i name = _mm_or_si128(_mm_or_si128(in(lower, 'a', 'z'), in(x, '0', '9')),
                                      _mm_or_si128(_mm_or_si128(is(x, '_'), in(x, '#', '$')), is(x, '@')));
    // '#' is itself in lower case; so is a control byte 0x03, which no
    // name holds.
    const __m128i first = _mm_or_si128(_mm_or_si128(is(lower, 'a'), is(lower, 's')),
                                       _mm_or_si128(_mm_or_si128(is(lower, 'c'), is(lower, 'f')), is(lower, '#')));
    out.names |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(name) | _mm_movemask_epi8(x))} << (16 * i);
    out.firsts |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(first))} << (16 * i);
  }
  return out;
}
#else
BlockNames NameMask(const char* p) {
  BlockNames out{0, 0};
  for (std::size_t i = 0; i < kBlock; ++i) {
    const char lower = static_cast<char>(p[i] | 0x20);
    out.names |= std::uint64_t{IsNameByte(p[i])} << i;
    out.firsts |= std::uint64_t{lower == 'a' || lower == 's' || lower == 'c' || lower == 'f' || lower == '#'} << i;
  }
  return out;
}
#endif

// The words a context looks for, in every word of the text. Words end at
// line ends, which are no name bytes, so the text is read 64 bytes at a
// time and only the starts of words that may be one are looked at.
void NoteWords(std::string_view text, std::size_t from, ScriptContext& context) {
  // A byte order mark is no part of line 1 (LineBytes).
  if (from == 0 && text.starts_with("\xEF\xBB\xBF")) from = 3;
  std::uint64_t before = 0;  // whether the byte before the block is a name byte
  for (std::size_t base = from; base < text.size(); base += kBlock) {
    char room[kBlock];
    const auto [names, firsts] = NameMask(BlockAt(text, base, room));
    // The words' starts, of those that hold eight name bytes or may run
    // into the next block: the words looked for are 8 to 16 bytes long.
    std::uint64_t eight = names & names >> 1;
    eight &= eight >> 2;
    eight &= eight >> 4;
    std::uint64_t starts = names & firsts & ~(names << 1 | before) & (eight | ~std::uint64_t{0} << 57);
    before = names >> 63;
    for (; starts; starts &= starts - 1) {
      const int bit = std::countr_zero(starts);
      // The word's length from its bits, unless it runs into the next block.
      const int run = std::countr_one(names >> bit);
      const std::size_t start = base + static_cast<std::size_t>(bit);
      std::size_t end = start + static_cast<std::size_t>(run);
      if (bit + run == 64)
        while (end < text.size() && end - start <= 16 && IsNameByte(text[end])) ++end;
      if (end - start < 8 || end - start > 16) continue;
      NoteWord(text.substr(start, end - start), text.substr(end), context);
    }
  }
}

// Whether a statement calls a function that is neither built in nor in
// `defined`: `Name(` with no "." or "%" before the name and no "new",
// which the built-in functions do not hold.
bool CallsUndefined(std::string_view code, const std::unordered_set<std::string>& defined) {
  for (std::size_t at = 0; at < code.size();) {
    const void* open = std::memchr(code.data() + at, '(', code.size() - at);
    if (!open) return false;
    const std::size_t paren = static_cast<std::size_t>(static_cast<const char*>(open) - code.data());
    at = paren + 1;
    std::size_t start = paren;
    while (start > 0 && IsNameByte(code[start - 1])) --start;
    const std::string_view word = code.substr(start, paren - start);
    if (word.empty() || IsDigit(word[0]) || (start > 0 && (code[start - 1] == '.' || code[start - 1] == '%')) ||
        (start >= 4 && IsWord(code.substr(start - 4, 3), "NEW") && IsBlank(code[start - 1]) &&
         (start == 4 || !IsNameByte(code[start - 5]))))
      continue;
    if (word.size() > kLongestName) {
      if (!defined.count(UpperAscii(word))) return true;
      continue;
    }
    char buffer[kLongestName];
    for (std::size_t i = 0; i < word.size(); ++i) buffer[i] = IsLetter(word[i]) ? static_cast<char>(word[i] & ~0x20) : word[i];
    const std::string_view upper(buffer, word.size());
    if (!IsBuiltIn(upper) && !defined.count(std::string(upper))) return true;
  }
  return false;
}

// The name a statement defines as a function, `Name(params) {` or with the
// brace on the next line, when it may be one.
std::optional<std::string> DefinedFunction(std::string_view statement, const ScriptModel& m, std::size_t i,
                                           std::string_view text) {
  const std::string_view name = WordAt(statement, 0);
  if (name.empty() || name.size() >= statement.size() || statement[name.size()] != '(') return std::nullopt;
  const std::string_view next = i + 1 < m.lines.size() ? TrimBlanks(LineBytes(text, m.lines[i + 1])) : "";
  const bool brace = statement.back() == '{' || (!next.empty() && next[0] == '{');
  if (!brace || (statement.back() != '{' && statement.back() != ')')) return std::nullopt;
  return UpperAscii(name);
}

}  // namespace

bool IsLabelLine(std::string_view s) {
  if (s.empty()) return false;
  // A hotstring: ":options:abbreviation::" (Hotstrings page).
  if (s[0] == ':') {
    const std::size_t close = s.find(':', 1);
    if (close != std::string_view::npos) {
      const std::string_view options = s.substr(1, close - 1);
      if (std::none_of(options.begin(), options.end(), IsBlank) && s.find("::", close + 1) != std::string_view::npos)
        return true;
    }
  }
  const std::size_t colons = s.find("::");
  if (colons == std::string_view::npos) {
    // A label: a name and a colon, alone on its line (Labels page).
    const std::string_view name = s.substr(0, s.size() - 1);
    return s.size() > 1 && s.back() == ':' && std::none_of(name.begin(), name.end(), [](char c) {
             return IsBlank(c) || c == ',' || c == '`' || c == ':';
           });
  }
  // A hotkey (Hotkeys page): modifier symbols, a key, "& key" for a
  // custom combination, " Up", then "::".
  std::string_view head = s.substr(0, colons);
  while (!head.empty() && IsBlank(head.back())) head.remove_suffix(1);
  if (head.empty()) return false;
  std::size_t modifiers = 0;
  while (modifiers < head.size() && std::string_view("#!^+<>*~$").find(head[modifiers]) != std::string_view::npos)
    ++modifiers;
  head.remove_prefix(modifiers);
  if (head.empty()) return modifiers > 0;  // the last symbol is the key itself
  if (!TakeKey(head)) return false;
  head = SkipBlanks(head);
  if (!head.empty() && head[0] == '&') {
    head = SkipBlanks(head.substr(1));
    if (!head.empty() && head[0] == '~') head.remove_prefix(1);
    if (!TakeKey(head)) return false;
    head = SkipBlanks(head);
  }
  if (UpperAscii(head) == "UP") head = {};
  return head.empty();
}

namespace {

// OwnsNextStatement of a statement trimmed already, as the model's lines
// are, with its first word.
bool OwnsNextTrimmed(std::string_view s, std::string_view word) {
  if (s.empty() || s.back() == '{') return false;
  // "} else" closes a block and goes on as an ELSE.
  if (s[0] == '}') {
    s = SkipBlanks(s.substr(1));
    if (s.empty()) return false;
    word = WordAt(s, 0);
  }
  // The words below start with these letters: most lines start otherwise.
  if (!kOwnerFirst[static_cast<unsigned char>(s[0])]) return false;
  if (IsWord(word, "ELSE") || IsWord(word, "TRY")) {
    // Alone, it owns the next statement; before another on its line, it
    // owns that one, which may own the next in turn.
    const std::string_view rest = SkipBlanks(s.substr(word.size()));
    return rest.empty() || OwnsNextStatement(rest);
  }
  return IsWord(word, "IF") || IsWord(word, "LOOP") || IsWord(word, "WHILE") || IsWord(word, "FOR") ||
         IsWord(word, "CATCH") || IsWord(word, "FINALLY") ||
         (word.size() > 4 && IsWord(word.substr(0, 2), "IF") && IsIfCommand(UpperAscii(word)));
}

}  // namespace

bool OwnsNextStatement(std::string_view statement) {
  const std::string_view s = TrimBlanks(statement);
  return OwnsNextTrimmed(s, WordAt(s, 0));
}

bool IsSimpleStatement(std::string_view statement) {
  const std::string_view s = TrimBlanks(statement);
  if (s.empty() || s[0] == '{' || s[0] == '}' || s[0] == '#' || s.back() == '{') return false;
  if (IsLabelLine(s)) return false;
  const std::string upper = UpperAscii(WordAt(s, 0));
  if (OneOf(upper, {"IF", "ELSE", "LOOP", "WHILE", "FOR", "TRY", "CATCH", "FINALLY", "UNTIL", "SWITCH", "CASE",
                    "DEFAULT", "CLASS"}) ||
      IsIfCommand(upper))
    return false;
  return true;
}

namespace {

// Where the reading of a script's lines stands between two of them.
struct ReadState {
  enum { Code, Section, Comment } in = Code;
  bool inClass = false, opened = false;  // in a class, and past its opening brace
  std::int64_t classDepth = 0;           // read only in a class, which sets it first
  // As at the script's start: in code, in no class.
  bool Fresh() const { return in == Code && !inClass; }
};

// What the reading of a run of lines leaves for the lines after it.
struct ReadOut {
  ReadState end;
  std::optional<std::size_t> lastCode;  // the run's last line with a statement, or the one before it
  bool joinsAbove = false;              // a line joins a statement above, before the run has one
  bool ownTrim = false;
};

// Reads lines [from, to) of `m` into m.model[from, to), from `state` and
// the last line with a statement before them, which the first line that
// joins the one above marks; without it, no line outside the run is
// written, and `joinsAbove` tells.
ReadOut ReadLines(std::string_view text, ScriptModel& m, std::size_t from, std::size_t to, std::size_t ctrlZ,
                  ReadState state, std::optional<std::size_t> lastCode) {
  ReadOut out;
  // Each line's first ';' and ':' are found by one pass over the text each.
  ByteCursor semicolons(text, ';'), colons(text, ':');
  const auto offset = [&](std::string_view part) { return static_cast<std::size_t>(part.data() - text.data()); };
  for (std::size_t i = from; i < to; ++i) {
    const HeldLine& line = m.lines[i];
    const std::string_view raw = LineBytes(text, line);
    ModelLine& ml = m.model[i];
    const bool pastCtrlZ = ctrlZ != std::string_view::npos && line.next > ctrlZ;
    const std::string_view trimmed = TrimBlanks(raw);
    if (state.in == ReadState::Section) {
      ml.kind = LineKind::Section;
      if (!trimmed.empty() && trimmed[0] == ')') state.in = ReadState::Code;
    } else if (bool open = state.in == ReadState::Comment; InCommentBlock(trimmed, open)) {
      ml.kind = LineKind::CommentBlock;
      state.in = open ? ReadState::Comment : ReadState::Code;
    } else if (const std::string_view statement =
                   NormaliseLineAt(trimmed, semicolons.From(offset(trimmed)) - offset(trimmed));
               !statement.empty()) {
      ml.kind = LineKind::Statement;
      const char c = statement[0];
      const std::string_view word = WordAt(statement, 0);
      // A class's body takes declarations, not statements: what v1 makes
      // of a legacy line there is not ours to guess, so the class is left
      // alone to its closing brace.
      if (IsWord(word, "CLASS") && statement.size() > 5 && IsBlank(statement[5]))
        state.classDepth = 0, state.inClass = true;
      if (state.inClass) {
        ml.kind = LineKind::Class;
        bool quoted = false;
        for (const char b : statement) {
          if (b == '"') quoted = !quoted;
          else if (!quoted && b == '{') ++state.classDepth, state.opened = true;
          else if (!quoted && b == '}') --state.classDepth;
        }
        if (state.opened && state.classDepth <= 0) state.inClass = state.opened = false;
      } else {
        // A line that starts with an operator or a comma is joined to the
        // line above (Scripts page, continuation): a hotkey or hotstring
        // starts with such characters too, but is none.
        const bool label = colons.From(offset(statement)) < offset(statement) + statement.size() &&
                           IsLabelLine(statement);
        const bool joins = !label && (kJoinsFirst[static_cast<unsigned char>(c)] || IsWord(word, "AND") ||
                                      IsWord(word, "OR") || IsWord(word, "NOT"));
        if (label) ml.kind = LineKind::Label;
        if (joins) {
          ml.joined = true;
          if (lastCode) m.model[*lastCode].joined = true;
          else out.joinsAbove = true;
          if (c == '(') state.in = ReadState::Section;
        }
        // The statement is trimmed already: no blank starts it, no byte
        // below 33 ends it.
        ml.ownsNext = !label && OwnsNextTrimmed(statement, word);
        // Trim( first on a line may define the function, or call it: a
        // definition would stand for the built-in one.
        if (IsWord(word, "TRIM") && statement.size() > 4 && statement[4] == '(') out.ownTrim = true;
      }
      lastCode = i;
    }
    if (pastCtrlZ) ml.kind = LineKind::PastCtrlZ;
  }
  out.end = state;
  out.lastCode = lastCode;
  return out;
}

// SplitHeldLines(text, false) on up to `threads` threads, each taking a
// piece of kModelBytesAPiece bytes or more from a line start (after an LF):
// each counts its lines, then puts them in their place.
std::vector<HeldLine> SplitInPieces(std::string_view text, int threads) {
  if (PieceCount(text.size(), kModelBytesAPiece, threads) == 1) return SplitHeldLines(text, false);
  const std::vector<std::size_t> from = LinePieces(text, PieceCount(text.size(), kModelBytesAPiece, threads));
  const std::size_t pieces = from.size() - 1;
  std::vector<std::size_t> at(pieces + 1, 0);
  InPieces(pieces, [&](std::size_t k) {
    HeldLineCursor cursor(text.substr(from[k], from[k + 1] - from[k]), false);
    std::size_t count = 0;
    for (HeldLine line; cursor.Next(line);) ++count;
    at[k + 1] = count;
  });
  for (std::size_t k = 0; k < pieces; ++k) at[k + 1] += at[k];
  std::vector<HeldLine> lines(at[pieces]);
  InPieces(pieces, [&](std::size_t k) {
    HeldLineCursor cursor(text.substr(from[k], from[k + 1] - from[k]), false);
    HeldLine* to = lines.data() + at[k];
    for (HeldLine line; cursor.Next(line);) *to++ = {from[k] + line.start, from[k] + line.end, from[k] + line.next};
  });
  return lines;
}

}  // namespace

ScriptModel ReadScriptModel(std::string_view text, int threads, std::size_t linesAPiece) {
  ScriptModel m;
  m.checkedLines = 0;
  m.lines = SplitInPieces(text, threads);
  const std::size_t ctrlZ = text.find('\x1a');
  m.model.assign(m.lines.size(), {});
  // The lines in pieces, read side by side, each as if the script started
  // there; a piece that starts in a section, a comment block or a class is
  // read again, once the pieces before it are, from where they leave off.
  const std::size_t pieces = PieceCount(m.lines.size(), linesAPiece, threads);
  std::vector<std::size_t> firstLine(pieces + 1);
  for (std::size_t k = 0; k <= pieces; ++k) firstLine[k] = m.lines.size() * k / pieces;
  std::vector<ReadOut> outs(pieces);
  std::vector<ScriptContext> words(pieces);
  const auto readPiece = [&](std::size_t k) {
    outs[k] = ReadLines(text, m, firstLine[k], firstLine[k + 1], ctrlZ, {}, std::nullopt);
    // The words of the piece's bytes: no word runs over a line's end.
    const std::size_t to = firstLine[k + 1] < m.lines.size() ? m.lines[firstLine[k + 1]].start : text.size();
    NoteWords(text.substr(0, to), k == 0 ? 0 : m.lines[firstLine[k]].start, words[k]);
  };
  InPieces(pieces, readPiece);
  ReadState state = outs[0].end;
  std::optional<std::size_t> lastCode = outs[0].lastCode;
  for (std::size_t k = 1; k < pieces; ++k) {
    ReadOut& out = outs[k];
    if (!state.Fresh()) {
      // Read again from the state the lines before leave, which the
      // first reading did not know: no line of the piece is joined above
      // but through `lastCode`, which this reading is given.
      std::fill(m.model.begin() + firstLine[k], m.model.begin() + firstLine[k + 1], ModelLine{});
      out = ReadLines(text, m, firstLine[k], firstLine[k + 1], ctrlZ, state, lastCode);
    } else if (out.joinsAbove && lastCode) {
      m.model[*lastCode].joined = true;
    }
    state = out.end;
    if (out.lastCode) lastCode = out.lastCode;
  }
  for (std::size_t k = 0; k < pieces; ++k) {
    ScriptContext& c = m.context;
    const ScriptContext& w = words[k];
    c.autoTrim |= w.autoTrim, c.stringCaseSense |= w.stringCaseSense, c.syntaxDirectives |= w.syntaxDirectives;
    c.include |= w.include, c.binaryData |= w.binaryData;
    c.ownTrim |= w.ownTrim || outs[k].ownTrim;
  }
  // The checker's lines stop at a Ctrl-Z; one that starts a line adds none.
  if (ctrlZ != std::string_view::npos) {
    while (m.checkedLines < m.lines.size() && m.lines[m.checkedLines].start < ctrlZ) ++m.checkedLines;
  } else {
    m.checkedLines = m.lines.size();
  }
  return m;
}

bool CallsALibrary(std::string_view text, const ScriptModel& m) {
  // The script's statements, as the fixes read them.
  const auto statement = [&](std::size_t i) -> std::string_view {
    const LineKind kind = m.model[i].kind;
    if (kind != LineKind::Statement && kind != LineKind::Class && kind != LineKind::PastCtrlZ) return {};
    return NormaliseLine(TrimBlanks(LineBytes(text, m.lines[i])));
  };
  // The functions of the script's own, a class's methods among them, then
  // its calls in order: the first to a function neither defined nor built
  // in answers.
  std::unordered_set<std::string> defined;
  for (std::size_t i = 0; i < m.lines.size(); ++i)
    if (const std::string_view s = statement(i); !s.empty())
      if (std::optional<std::string> name = DefinedFunction(s, m, i, text)) defined.insert(std::move(*name));
  for (std::size_t i = 0; i < m.lines.size(); ++i)
    if (const std::string_view s = statement(i); !s.empty() && CallsUndefined(s, defined)) return true;
  return false;
}
