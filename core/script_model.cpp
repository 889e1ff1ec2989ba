#include "script_model.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>

#include "line_scan.h"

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

// v1's functions (Functions page, the list of built-in functions): a call
// of any other name that the script does not define is a library's.
const std::unordered_set<std::string>& BuiltInFunctions() {
  static const std::unordered_set<std::string> names = [] {
    static constexpr std::string_view kNames[] = {
        "ABS", "ACOS", "ARRAY", "ASC", "ASIN", "ATAN", "CEIL", "CHR", "COMOBJ", "COMOBJACTIVE", "COMOBJARRAY",
        "COMOBJCONNECT", "COMOBJCREATE", "COMOBJECT", "COMOBJENWRAP", "COMOBJERROR", "COMOBJFLAGS",
        "COMOBJGET", "COMOBJMISSING", "COMOBJPARAMETER", "COMOBJQUERY", "COMOBJTYPE", "COMOBJUNWRAP",
        "COMOBJVALUE", "COS", "DLLCALL", "EXCEPTION", "EXP", "FILEEXIST", "FILEOPEN", "FLOOR", "FORMAT", "FUNC",
        "GETKEYNAME", "GETKEYSC", "GETKEYSTATE", "GETKEYVK", "HOTSTRING", "IL_ADD", "IL_CREATE", "IL_DESTROY",
        "INPUTHOOK", "INSTR", "ISBYREF", "ISFUNC", "ISLABEL", "ISOBJECT", "LN", "LOADPICTURE", "LOG", "LTRIM",
        "LV_ADD", "LV_DELETE", "LV_DELETECOL", "LV_GETCOUNT", "LV_GETNEXT", "LV_GETTEXT", "LV_INSERT",
        "LV_INSERTCOL", "LV_MODIFY", "LV_MODIFYCOL", "LV_SETIMAGELIST", "MAX", "MENUGETHANDLE", "MENUGETNAME",
        "MIN", "MOD", "NUMGET", "NUMPUT", "OBJADDREF", "OBJBINDMETHOD", "OBJCLONE", "OBJCOUNT", "OBJDELETE",
        "OBJGETADDRESS", "OBJGETBASE", "OBJGETCAPACITY", "OBJHASKEY", "OBJINSERT", "OBJINSERTAT", "OBJLENGTH",
        "OBJMAXINDEX", "OBJMININDEX", "OBJNEWENUM", "OBJPOP", "OBJPUSH", "OBJRAWGET", "OBJRAWSET", "OBJRELEASE",
        "OBJREMOVE", "OBJREMOVEAT", "OBJSETBASE", "OBJSETCAPACITY", "OBJECT", "ONCLIPBOARDCHANGE", "ONERROR",
        "ONEXIT", "ONMESSAGE", "ORD", "REGEXMATCH", "REGEXREPLACE", "REGISTERCALLBACK", "ROUND", "RTRIM",
        "SB_SETICON", "SB_SETPARTS", "SB_SETTEXT", "SIN", "SQRT", "STRGET", "STRLEN", "STRPUT", "STRREPLACE",
        "STRSPLIT", "SUBSTR", "TAN", "TRIM", "TV_ADD", "TV_DELETE", "TV_GET", "TV_GETCHILD", "TV_GETCOUNT",
        "TV_GETNEXT", "TV_GETPARENT", "TV_GETPREV", "TV_GETSELECTION", "TV_GETTEXT", "TV_MODIFY",
        "TV_SETIMAGELIST", "VARSETCAPACITY", "WINACTIVE", "WINEXIST",
        // Words of the language that a parenthesis may follow.
        "IF", "WHILE", "UNTIL", "RETURN", "AND", "OR", "NOT", "NEW", "FOR", "LOOP", "ELSE", "SWITCH", "CASE",
        "THROW", "IN", "IS", "CONTAINS", "BETWEEN", "GLOBAL", "LOCAL", "STATIC", "BYREF", "TRY", "CATCH",
        "FINALLY"};
    std::unordered_set<std::string> set;
    for (const std::string_view name : kNames) set.emplace(name);
    return set;
  }();
  return names;
}

// Whether `word` is `upper` in any case.
bool IsWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((IsLetter(word[i]) ? word[i] & ~0x20 : word[i]) != upper[i]) return false;
  return true;
}

// The words a context looks for, in a line's every word, and the calls in
// its code (its first `code` bytes, before the comment): `Name(` with no
// "." or "%" before the name, which the built-in functions do not hold.
void NoteWords(std::string_view line, std::size_t code, ScriptContext& context,
               std::unordered_set<std::string>& calls) {
  for (std::size_t at = 0; at < line.size();) {
    if (!IsNameByte(line[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < line.size() && IsNameByte(line[at])) ++at;
    const std::string_view word = line.substr(start, at - start);
    if (at < code && line[at] == '(' && !IsDigit(word[0]) && (start == 0 || (line[start - 1] != '.' && line[start - 1] != '%')) &&
        !(start >= 4 && IsWord(line.substr(start - 4, 3), "NEW") && IsBlank(line[start - 1]))) {
      std::string upper = UpperAscii(word);
      if (!BuiltInFunctions().count(upper)) calls.insert(std::move(upper));
    }
    if (word.size() < 8 || word.size() > 16) continue;  // the words below
    switch (word[0] | 0x20) {
      case 'a': context.autoTrim = context.autoTrim || IsWord(word, "AUTOTRIM"); break;
      case 's': context.stringCaseSense = context.stringCaseSense || IsWord(word, "STRINGCASESENSE"); break;
      case 'c': context.binaryData = context.binaryData || IsWord(word, "CLIPBOARDALL"); break;
      case 'f':
        // FileRead, Var, *c File: the clipboard's binary data.
        if (IsWord(word, "FILEREAD")) {
          const std::string rest = UpperAscii(line.substr(at));
          if (rest.find("*C") != std::string::npos) context.binaryData = true;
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
}

// The name a statement defines as a function, `Name(params) {` or with the
// brace on the next line, when it may be one.
std::optional<std::string> DefinedFunction(std::string_view statement, const ScriptModel& m, std::size_t i,
                                           std::string_view text) {
  const std::string_view name = WordAt(statement, 0);
  if (name.empty() || name.size() >= statement.size() || statement[name.size()] != '(') return std::nullopt;
  std::string_view next;
  if (i + 1 < m.lines.size())
    next = TrimBlanks(text.substr(m.lines[i + 1].start, m.lines[i + 1].end - m.lines[i + 1].start));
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

bool OwnsNextStatement(std::string_view statement) {
  std::string_view s = TrimBlanks(statement);
  if (s.empty() || s.back() == '{') return false;
  // The words below start with these letters: most lines start otherwise.
  if (std::string_view("iIeEtTlLwWfFcC").find(s[0]) == std::string_view::npos) return false;
  const std::string upper = UpperAscii(WordAt(s, 0));
  if (upper.empty()) return false;
  std::string_view rest = s.substr(upper.size());
  if (upper == "ELSE" || upper == "TRY") {
    // Alone, it owns the next statement; before another on its line, it
    // owns that one, which may own the next in turn.
    rest = SkipBlanks(rest);
    return rest.empty() || OwnsNextStatement(rest);
  }
  return OneOf(upper, {"IF", "LOOP", "WHILE", "FOR", "CATCH", "FINALLY"}) || (upper.starts_with("IF") && IsIfCommand(upper));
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

ScriptModel ReadScriptModel(std::string_view text) {
  ScriptModel m;
  m.checkedLines = 0;
  m.lines = SplitHeldLines(text, false);
  const std::size_t ctrlZ = text.find('\x1a');
  m.model.assign(m.lines.size(), {});
  enum { Code, Section, Comment } in = Code;
  std::optional<std::size_t> lastCode;  // the last line with a statement
  bool inClass = false, opened = false;  // in a class, and past its opening brace
  std::int64_t classDepth = 0;
  std::unordered_set<std::string> calls, defined;
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    const HeldLine& line = m.lines[i];
    std::string_view raw = text.substr(line.start, line.end - line.start);
    if (i == 0 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    ModelLine& ml = m.model[i];
    const bool pastCtrlZ = ctrlZ != std::string_view::npos && line.next > ctrlZ;
    const std::string_view trimmed = TrimBlanks(raw);
    // Only code calls functions: not a section, a comment block or a comment.
    const bool code = in == Code && !trimmed.starts_with("/*");
    NoteWords(raw, code ? NormaliseLine(raw).size() : 0, m.context, calls);
    if (in == Section) {
      ml.kind = LineKind::Section;
      if (!trimmed.empty() && trimmed[0] == ')') in = Code;
    } else if (in == Comment) {
      ml.kind = LineKind::CommentBlock;
      if (trimmed.starts_with("*/") || trimmed.ends_with("*/")) in = Code;
    } else if (trimmed.starts_with("/*")) {
      ml.kind = LineKind::CommentBlock;
      if (!trimmed.ends_with("*/") || trimmed.size() < 4) in = Comment;
    } else if (const std::string_view statement = TrimBlanks(NormaliseLine(raw)); !statement.empty()) {
      ml.kind = LineKind::Statement;
      const char c = statement[0];
      const std::string upper = UpperAscii(WordAt(statement, 0));
      // A class's body takes declarations, not statements: what v1 makes
      // of a legacy line there is not ours to guess, so the class is left
      // alone to its closing brace.
      if (upper == "CLASS" && statement.size() > 5 && IsBlank(statement[5])) classDepth = 0, inClass = true;
      if (inClass) {
        ml.kind = LineKind::Class;
        bool quoted = false;
        for (const char b : statement) {
          if (b == '"') quoted = !quoted;
          else if (!quoted && b == '{') ++classDepth, opened = true;
          else if (!quoted && b == '}') --classDepth;
        }
        if (opened && classDepth <= 0) inClass = opened = false;
        // A method is no library's function.
        if (std::optional<std::string> name = DefinedFunction(statement, m, i, text)) defined.insert(std::move(*name));
      } else {
        // A line that starts with an operator or a comma is joined to the
        // line above (Scripts page, continuation): a hotkey or hotstring
        // starts with such characters too, but is none.
        const bool label = IsLabelLine(statement);
        const bool joins = !label && (std::string_view("(),.+-*/&|=<>!~^?:\"").find(c) != std::string_view::npos ||
                                      upper == "AND" || upper == "OR" || upper == "NOT");
        if (label) ml.kind = LineKind::Label;
        if (joins) {
          ml.joined = true;
          if (lastCode) m.model[*lastCode].joined = true;
          if (c == '(') in = Section;
        }
        ml.ownsNext = !label && OwnsNextStatement(statement);
        if (std::optional<std::string> name = DefinedFunction(statement, m, i, text)) defined.insert(std::move(*name));
        // Trim( first on a line may define the function, or call it: a
        // definition would stand for the built-in one.
        if (upper == "TRIM" && statement.size() > 4 && statement[4] == '(') m.context.ownTrim = true;
      }
      lastCode = i;
    }
    if (pastCtrlZ) ml.kind = LineKind::PastCtrlZ;
  }
  // The checker's lines stop at a Ctrl-Z; one that starts a line adds none.
  if (ctrlZ != std::string_view::npos) {
    while (m.checkedLines < m.lines.size() && m.lines[m.checkedLines].start < ctrlZ) ++m.checkedLines;
  } else {
    m.checkedLines = m.lines.size();
  }
  for (const std::string& call : calls)
    if (!defined.count(call)) m.context.libraryCall = true;
  return m;
}
