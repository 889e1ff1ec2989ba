#include "script_model.h"

#include <algorithm>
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
bool IsNameByte(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '#' || c == '@' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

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

// The words a context looks for, upper-cased.
void NoteWords(std::string_view line, ScriptContext& context) {
  for (std::size_t at = 0; at < line.size();) {
    if (!IsNameByte(line[at])) {
      ++at;
      continue;
    }
    const std::string_view word = WordAt(line, at);
    at += word.size();
    if (word.size() < 5 || word.size() > 16) continue;
    const std::string upper = UpperAscii(word);
    if (upper == "AUTOTRIM") context.autoTrim = true;
    else if (upper == "STRINGCASESENSE") context.stringCaseSense = true;
    else if (upper == "CLIPBOARDALL") context.binaryData = true;
    else if (upper == "#INCLUDE" || upper == "#INCLUDEAGAIN") context.include = true;
    else if (OneOf(upper, {"#COMMENTFLAG", "#ESCAPECHAR", "#DEREFCHAR", "#DELIMITER"})) context.syntaxDirectives = true;
    else if (upper == "FILEREAD") {
      // FileRead, Var, *c File: the clipboard's binary data.
      const std::string rest = UpperAscii(line.substr(at));
      if (rest.find("*C") != std::string::npos) context.binaryData = true;
    }
  }
}

// The calls in a statement's code, `Name(` with no "." or "new" before the
// name, that `defined` and the built-in functions do not hold.
void NoteCalls(std::string_view code, std::vector<std::string>& calls) {
  for (std::size_t at = 0; at < code.size();) {
    if (!IsNameByte(code[at]) || IsDigit(code[at])) {
      ++at;
      continue;
    }
    const std::string_view word = WordAt(code, at);
    const std::size_t start = at;
    at += word.size();
    if (at >= code.size() || code[at] != '(') continue;
    if (start > 0 && (code[start - 1] == '.' || code[start - 1] == '%')) continue;
    if (start >= 4 && UpperAscii(code.substr(start - 4, 4)) == "NEW ") continue;
    std::string upper = UpperAscii(word);
    if (!BuiltInFunctions().count(upper)) calls.push_back(std::move(upper));
  }
}

// The name a statement defines as a function, `Name(params) {` or with the
// brace on the next line, when it may be one.
std::optional<std::string> DefinedFunction(std::string_view statement, std::string_view next) {
  const std::string_view name = WordAt(statement, 0);
  if (name.empty() || name.size() >= statement.size() || statement[name.size()] != '(') return std::nullopt;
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
  const std::string upper = UpperAscii(WordAt(s, 0));
  if (upper.empty()) return false;
  std::string_view rest = s.substr(upper.size());
  if (upper == "ELSE" || upper == "TRY") {
    // Alone, it owns the next statement; before another on its line, it
    // owns that one, which may own the next in turn.
    rest = SkipBlanks(rest);
    return rest.empty() || OwnsNextStatement(rest);
  }
  if (OneOf(upper, {"IF", "LOOP", "WHILE", "FOR", "CATCH", "FINALLY"}) || IsIfCommand(upper)) return true;
  return false;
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
  std::vector<std::string> calls, defined;
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    const HeldLine& line = m.lines[i];
    std::string_view raw = text.substr(line.start, line.end - line.start);
    if (i == 0 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    ModelLine& ml = m.model[i];
    NoteWords(raw, m.context);
    const bool pastCtrlZ = ctrlZ != std::string_view::npos && line.next > ctrlZ;
    const std::string_view trimmed = TrimBlanks(raw);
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
        NoteCalls(statement, calls);
        std::string_view next;
        if (i + 1 < m.lines.size())
          next = TrimBlanks(text.substr(m.lines[i + 1].start, m.lines[i + 1].end - m.lines[i + 1].start));
        if (std::optional<std::string> name = DefinedFunction(statement, next)) defined.push_back(std::move(*name));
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
  std::sort(defined.begin(), defined.end());
  for (const std::string& call : calls)
    if (!std::binary_search(defined.begin(), defined.end(), call)) m.context.libraryCall = true;
  return m;
}
