#include "fixes.h"

#include <algorithm>
#include <map>
#include <set>
#include <optional>

#include "byte_source.h"
#include "check_script.h"
#include "line_scan.h"
#include "report_sink.h"
#include "script_reader.h"

namespace {

// A line of the text as the checker reads it: its bytes [start, end) and
// where the next one starts (end + its line end).
struct Line {
  std::size_t start, end, next;
};

// The lines as ScriptReader splits them: at LF, CR or CR LF, up to the end
// or a Ctrl-Z.
std::vector<Line> SplitLines(std::string_view text) {
  const std::size_t stop = std::min(text.find('\x1a'), text.size());
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < stop) {
    std::size_t end = start;
    while (end < stop && text[end] != '\n' && text[end] != '\r') ++end;
    std::size_t next = end;
    if (next < stop) next += text[next] == '\r' && next + 1 < stop && text[next + 1] == '\n' ? 2 : 1;
    lines.push_back({start, end, next});
    start = next;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

std::size_t SkipBlanks(std::string_view s, std::size_t at) {
  while (at < s.size() && IsBlank(s[at])) ++at;
  return at;
}

// A plain variable name: letters, digits and '_', not starting with a digit
// (an all-digit name is a command-line parameter, which an expression reads
// as a number), and none of the words expressions or control flow take.
bool IsPlainName(std::string_view name) {
  if (name.empty() || IsDigit(name[0])) return false;
  for (const char c : name)
    if (!IsNameChar(c)) return false;
  static constexpr std::string_view kWords[] = {
      "AND", "OR", "NOT", "IS", "IN", "CONTAINS", "BETWEEN", "IF", "ELSE", "LOOP", "WHILE", "FOR",
      "UNTIL", "RETURN", "BREAK", "CONTINUE", "GOTO", "GOSUB", "GLOBAL", "LOCAL", "STATIC", "TRY",
      "CATCH", "FINALLY", "THROW", "SWITCH", "CASE", "CLASS", "NEW"};
  const std::string upper = UpperAscii(name);
  return std::find(std::begin(kWords), std::end(kWords), upper) == std::end(kWords);
}

std::string_view WordAt(std::string_view s, std::size_t at) {
  std::size_t end = at;
  while (end < s.size() && IsNameChar(s[end])) ++end;
  return s.substr(at, end - at);
}

// What the fixes read of a line.
struct LineText {
  std::string_view raw;        // the line without its line end
  std::string_view statement;  // cut at its first ';', trailing blanks dropped
  // Whether the statement ends where v1 ends it: at the line's end or at a
  // comment, a ';' with a blank or the line's start to its left, and with
  // only blanks between.
  bool endsClean = false;
  std::string_view indent;  // the leading blanks
};

LineText ReadLineText(std::string_view raw) {
  LineText t;
  t.raw = raw;
  t.statement = NormaliseLine(raw);
  const std::size_t semicolon = raw.find(';');
  const std::size_t stop = semicolon == std::string_view::npos ? raw.size() : semicolon;
  bool blanksOnly = true;
  for (std::size_t i = t.statement.size(); i < stop; ++i) blanksOnly = blanksOnly && IsBlank(raw[i]);
  const bool commentStarts = semicolon == std::string_view::npos || semicolon == 0 || IsBlank(raw[semicolon - 1]);
  t.endsClean = blanksOnly && commentStarts;
  t.indent = raw.substr(0, SkipBlanks(raw, 0));
  return t;
}

// Lines where no fix goes: continuation sections, from the line that starts
// with "(" to the one that starts with ")", and the line they continue;
// block comments, from a line that starts with "/*" to one that starts or
// ends with "*/"; a line that starts with an operator or a comma, which v1
// joins to the line above, and that line (a hotkey or hotstring is none);
// a class, from its line to its closing brace.
std::vector<char> LinesLeftAlone(std::string_view text, const std::vector<Line>& lines) {
  std::vector<char> alone(lines.size(), 0);
  enum { Code, Section, Comment } in = Code;
  std::optional<std::size_t> lastCode;  // the last line with a statement
  bool inClass = false, opened = false;  // in a class, and past its opening brace
  std::int64_t classDepth = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view raw = text.substr(lines[i].start, lines[i].end - lines[i].start);
    const std::string_view trimmed = TrimBlanks(raw);
    if (in == Section) {
      alone[i] = 1;
      if (!trimmed.empty() && trimmed[0] == ')') in = Code;
      continue;
    }
    if (in == Comment) {
      alone[i] = 1;
      if (trimmed.starts_with("*/") || trimmed.ends_with("*/")) in = Code;
      continue;
    }
    if (trimmed.starts_with("/*")) {
      alone[i] = 1;
      if (!trimmed.ends_with("*/") || trimmed.size() < 4) in = Comment;
      continue;
    }
    const std::string_view statement = TrimBlanks(NormaliseLine(raw));
    if (statement.empty()) continue;
    const char c = statement[0];
    const std::string upper = UpperAscii(WordAt(statement, 0));
    // A class's body takes declarations, not statements: what v1 makes of
    // a legacy line there is not ours to guess, so the class is left alone
    // to its closing brace.
    if (upper == "CLASS" && statement.size() > 5 && IsBlank(statement[5])) classDepth = 0, inClass = true;
    if (inClass) {
      alone[i] = 1;
      bool quoted = false;
      for (const char b : statement) {
        if (b == '"') quoted = !quoted;
        else if (!quoted && b == '{') ++classDepth, opened = true;
        else if (!quoted && b == '}') --classDepth;
      }
      if (opened && classDepth <= 0) inClass = opened = false;
      lastCode = i;
      continue;
    }
    // A hotkey or hotstring (^j::, ::btw::) starts with such characters too,
    // but is no continuation.
    const bool label = statement.find("::") != std::string_view::npos;
    const bool joins = !label && (c == '(' || c == ')' || c == ',' || c == '.' || c == '+' || c == '-' || c == '*' ||
                        c == '/' || c == '&' || c == '|' || c == '=' || c == '<' || c == '>' || c == '!' ||
                        c == '~' || c == '^' || c == '?' || c == ':' || c == '"' ||
                        upper == "AND" || upper == "OR" || upper == "NOT");
    if (joins) {
      alone[i] = 1;
      if (lastCode) alone[*lastCode] = 1;
      if (c == '(') in = Section;
    }
    lastCode = i;
  }
  return alone;
}

// How one level of indentation is written in this text: a tab when its
// first indented line starts with one, else `tabWidth` spaces (4 when that
// is no usable width).
std::string IndentUnit(std::string_view text, const std::vector<Line>& lines, std::int32_t tabWidth) {
  for (const Line& line : lines) {
    if (line.start < line.end && text[line.start] == '\t') return "\t";
    if (line.start < line.end && text[line.start] == ' ') break;
  }
  return std::string(tabWidth >= 1 && tabWidth <= 8 ? tabWidth : 4, ' ');
}

std::int64_t Width(std::string_view indent, std::int32_t tabWidth) {
  return IndentWidth(indent, static_cast<std::int64_t>(indent.size()), tabWidth);
}

// A condition's text read as v1 reads a quoted string's "" and its
// parentheses: where the first parenthesis opened closes, whether they all
// balance and the quotes close, and whether a comma stands outside every
// parenthesis.
struct Parentheses {
  std::size_t firstClose = std::string_view::npos;
  bool balanced = false;
  bool topComma = false;
};

Parentheses ScanParentheses(std::string_view s) {
  Parentheses p;
  std::int64_t depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < s.size() && s[i + 1] == '"') ++i;
        else quoted = false;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return p;
      if (depth == 0 && p.firstClose == std::string_view::npos) p.firstClose = i;
    } else if (c == ',' && depth == 0) {
      p.topComma = true;
    }
  }
  p.balanced = depth == 0 && !quoted;
  return p;
}

// Where the parenthesis opened at `open` closes; npos when it does not.
std::size_t ClosingParenthesis(std::string_view s, std::size_t open) {
  const std::size_t close = ScanParentheses(s.substr(open)).firstClose;
  return close == std::string_view::npos ? close : open + close;
}

// Unquoted legacy text as the quoted string of an expression with the same
// value: '"' doubled, the escape sequences v1 lists kept as they are, since
// they mean the same in a quoted string. Nothing when the text holds
// something whose value the documentation leaves open: a '%' (a variable
// reference), an escape it does not list, or `t at either end, which
// AutoTrim may or may not take away.
std::optional<std::string> QuotedLiteral(std::string_view value) {
  std::string out = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '%') return std::nullopt;
    if (c == '"') {
      out += "\"\"";
      continue;
    }
    if (c == '`') {
      if (i + 1 >= value.size()) return std::nullopt;
      const char e = value[i + 1];
      if (e == ':') {
        if (i + 2 >= value.size() || value[i + 2] != ':') return std::nullopt;
        out += "`::";
        i += 2;
        continue;
      }
      if (std::string_view(",%`;nrbtvaf").find(e) == std::string_view::npos) return std::nullopt;
      if (e == 't' && (i == 0 || i + 2 == value.size())) return std::nullopt;
      out += value.substr(i, 2);
      ++i;
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A number as v1 reads one in both places: a decimal integer or a decimal
// fraction, with a minus sign, and no leading zero that could be read
// otherwise.
bool IsPlainNumber(std::string_view v) {
  if (!v.empty() && v[0] == '-') v.remove_prefix(1);
  const std::size_t dot = v.find('.');
  const std::string_view whole = v.substr(0, dot);
  if (whole.empty() || whole.size() > 15 || (whole.size() > 1 && whole[0] == '0')) return false;
  for (const char c : whole)
    if (!IsDigit(c)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view fraction = v.substr(dot + 1);
  if (fraction.empty() || fraction.size() > 15) return false;
  for (const char c : fraction)
    if (!IsDigit(c)) return false;
  return true;
}

// Text that looks like more of a condition: the legacy IF compares with it
// as it stands, which is seldom what was meant, so it is left to a person.
bool LooksLikeCondition(std::string_view v) {
  if (v.find_first_of("=<>!&|(){") != std::string_view::npos) return true;
  for (std::size_t i = 0; i < v.size();) {
    const std::string_view word = WordAt(v, i);
    if (word.empty()) {
      ++i;
      continue;
    }
    const std::string upper = UpperAscii(word);
    if (upper == "AND" || upper == "OR" || upper == "NOT") return true;
    i += word.size();
  }
  return false;
}

class FixFinder {
 public:
  FixFinder(std::string_view text, std::int32_t tabWidth)
      : text_(text), tabWidth_(tabWidth), lines_(SplitLines(text)), alone_(LinesLeftAlone(text, lines_)),
        unit_(IndentUnit(text, lines_, tabWidth)) {
    // AutoTrim anywhere, or a line that may define a function Trim (which
    // would stand for the built-in one): no Trim() for a lone reference.
    autoTrimUsed_ = false;
    for (const Line& line : lines_) {
      std::string_view s = TrimBlanks(Raw(line));
      if (TakeWord(s, "AUTOTRIM") && (s.empty() || !IsNameChar(s[0]))) autoTrimUsed_ = true;
      std::string_view t = TrimBlanks(Raw(line));
      if (TakeWord(t, "TRIM") && SkipBlanks(t, 0) < t.size() && t[SkipBlanks(t, 0)] == '(') autoTrimUsed_ = true;
    }
  }

  void Add(const FindingAt& target, std::vector<Fix>& out) {
    const std::int64_t index = target.line - 1;
    if (index < 0 || index >= static_cast<std::int64_t>(lines_.size()) || alone_[index]) return;
    const std::size_t i = static_cast<std::size_t>(index);
    switch (target.rule) {
      case kUnbracedBlock: UnbracedBlock(i, out); break;
      case kEqualsAssignment: EqualsAssignment(i, out); break;
      case kIfWithoutParentheses: Condition(i, kIfWithoutParentheses, out); break;
      case kLoopFollower: LoopComma(i, out); break;
      case kElseIfWithoutParentheses: Condition(i, kElseIfWithoutParentheses, out); break;
      case kIfWithCommand: IfWithCommand(i, out); break;
      default: break;
    }
  }

 private:
  std::string_view Raw(const Line& line) const { return text_.substr(line.start, line.end - line.start); }
  LineText TextOf(std::size_t i) const { return ReadLineText(Raw(lines_[i])); }
  // The line end a new line break after line `i` takes: its own, or the
  // one before it for a last line that has none.
  std::string LineEndAfter(std::size_t i) const {
    for (std::size_t j = i + 1; j-- > 0;)
      if (lines_[j].next > lines_[j].end) return std::string(text_.substr(lines_[j].end, lines_[j].next - lines_[j].end));
    return "\r\n";
  }
  std::size_t At(std::size_t i, std::size_t column) const { return lines_[i].start + column; }

  static Fix Make(std::size_t i, int rule, bool safe, std::string title, std::vector<FixEdit> edits = {}) {
    return {static_cast<std::int64_t>(i) + 1, rule, safe, std::move(title), std::move(edits)};
  }

  // x = text  ->  x := "text"
  void EqualsAssignment(std::size_t i, std::vector<Fix>& out) {
    const LineText t = TextOf(i);
    if (!t.endsClean) return;
    const std::string_view s = t.statement;
    const std::size_t nameAt = t.indent.size();
    const std::string_view name = WordAt(s, nameAt);
    if (!IsPlainName(name)) return;
    const std::size_t eq = SkipBlanks(s, nameAt + name.size());
    if (eq >= s.size() || s[eq] != '=' || (eq + 1 < s.size() && s[eq + 1] == '=')) return;
    const std::size_t valueAt = SkipBlanks(s, eq + 1);
    const std::string_view value = s.substr(valueAt);  // trailing blanks are gone already

    // Literal text alone: always the same string, since the literal blanks at
    // either end are dropped whatever AutoTrim says.
    if (const std::optional<std::string> quoted = QuotedLiteral(value)) {
      out.push_back(Make(i, kEqualsAssignment, true,
                         "Use an expression assignment: " + std::string(name) + " := " + *quoted,
                         {{At(i, nameAt + name.size()), s.size() - (nameAt + name.size()), " := " + *quoted}}));
      return;
    }
    // With %var% references: AutoTrim (on unless the script turns it off)
    // trims the value of a lone reference; what it does to references among
    // text the documentation does not say.
    std::vector<std::string> parts;
    std::size_t refs = 0;
    std::size_t literalAt = 0;
    auto takeLiteral = [&](std::size_t end) {
      if (end == literalAt) return true;
      const std::optional<std::string> quoted = QuotedLiteral(value.substr(literalAt, end - literalAt));
      if (!quoted) return false;
      parts.push_back(*quoted);
      return true;
    };
    for (std::size_t at = 0; at < value.size();) {
      if (value[at] == '`') {
        at += 2;  // an escape: QuotedLiteral reads it
        continue;
      }
      if (value[at] != '%') {
        ++at;
        continue;
      }
      const std::size_t close = value.find('%', at + 1);
      if (close == std::string_view::npos) return;  // unpaired
      const std::string_view ref = value.substr(at + 1, close - at - 1);
      if (!IsPlainName(ref) || !takeLiteral(at)) return;
      parts.emplace_back(ref);
      ++refs;
      at = literalAt = close + 1;
    }
    if (!takeLiteral(value.size())) return;
    if (refs == 0) return;
    const std::size_t editAt = At(i, nameAt + name.size());
    const std::size_t editLength = s.size() - (nameAt + name.size());
    if (refs == 1 && parts.size() == 1 && !autoTrimUsed_) {
      const std::string expr = "Trim(" + parts[0] + ")";
      out.push_back(Make(i, kEqualsAssignment, true,
                         "Use an expression assignment: " + std::string(name) + " := " + expr,
                         {{editAt, editLength, " := " + expr}}));
      return;
    }
    std::string expr;
    for (const std::string& part : parts) expr += (expr.empty() ? "" : " . ") + part;
    out.push_back(Make(i, kEqualsAssignment, false,
                       "Use an expression assignment: " + std::string(name) + " := " + expr +
                           " (changes what it stores when AutoTrim would trim the variables)",
                       {{editAt, editLength, " := " + expr}}));
  }

  // if !x  ->  if (!x): a condition that is an expression already, as it
  // starts with "!", "not" or a function call, in parentheses.
  static std::optional<std::string> WrappedExpression(std::string_view condition) {
    if (condition.empty()) return std::nullopt;
    const std::string_view first = WordAt(condition, 0);
    const bool call = !first.empty() && first.size() < condition.size() && condition[first.size()] == '(' &&
                      IsPlainName(first);
    const bool notWord = UpperAscii(first) == "NOT" && first.size() < condition.size() &&
                         IsBlank(condition[first.size()]);
    if (condition[0] != '!' && !notWord && !call) return std::nullopt;
    const Parentheses p = ScanParentheses(condition);
    if (!p.balanced || p.topComma) return std::nullopt;
    return "(" + std::string(condition) + ")";
  }

  // if x = 5  ->  if (x = 5): the legacy comparison of a variable with a
  // value, as the expression that compares the same.
  static std::optional<std::string> LegacyComparison(std::string_view condition) {
    const std::string_view first = WordAt(condition, 0);
    if (!IsPlainName(first)) return std::nullopt;
    const std::size_t opAt = SkipBlanks(condition, first.size());
    static constexpr std::string_view kOperators[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
    std::string_view op;
    for (const std::string_view candidate : kOperators)
      if (condition.substr(opAt).starts_with(candidate)) {
        op = candidate;
        break;
      }
    if (op.empty()) return std::nullopt;
    const std::size_t after = opAt + op.size();
    if (after < condition.size() && std::string_view("=<>!").find(condition[after]) != std::string_view::npos)
      return std::nullopt;
    const std::string_view value = condition.substr(SkipBlanks(condition, after));
    std::string written;
    if (IsPlainNumber(value)) {
      written = value;
    } else {
      // Text that no reading takes for a number: it is compared as text
      // either way.
      if (!value.empty() && (IsDigit(value[0]) || value[0] == '-' || value[0] == '+' || value[0] == '.'))
        return std::nullopt;
      if (LooksLikeCondition(value)) return std::nullopt;
      const std::optional<std::string> quoted = QuotedLiteral(value);
      if (!quoted) return std::nullopt;
      written = *quoted;
    }
    return "(" + std::string(first) + " " + std::string(op) + " " + written + ")";
  }

  void Condition(std::size_t i, int rule, std::vector<Fix>& out) {
    const LineText t = TextOf(i);
    if (!t.endsClean) return;
    const std::string_view s = t.statement;
    std::size_t at = t.indent.size();
    std::string_view rest = s.substr(at);
    std::string head;
    if (rule == kElseIfWithoutParentheses) {
      if (!TakeWord(rest, "ELSE")) return;
      const std::size_t ifAt = SkipBlanks(rest, 0);
      rest.remove_prefix(ifAt);
      if (!TakeWord(rest, "IF")) return;
      head = "else if ";
    } else {
      if (!TakeWord(rest, "IF")) return;
      head = "if ";
    }
    if (rest.empty() || !IsBlank(rest[0])) return;
    const std::size_t conditionAt = s.size() - rest.size() + SkipBlanks(rest, 0);
    const std::string_view condition = s.substr(conditionAt);
    // A legacy comparison takes all to the line's end as its value, an
    // opening brace included (LegacyComparison leaves such a value alone).
    std::optional<std::string> expression = LegacyComparison(condition);
    std::size_t length = condition.size();
    // An expression: the brace of the one true brace style stays after it.
    std::string_view bare = condition;
    if (bare.size() > 1 && bare.back() == '{' && IsBlank(bare[bare.size() - 2]))
      bare = TrimBlanks(bare.substr(0, bare.size() - 1));
    if (!expression) {
      expression = WrappedExpression(bare);
      length = bare.size();
    }
    if (expression) {
      out.push_back(Make(i, rule, true, "Put the condition in parentheses: " + head + *expression,
                         {{At(i, conditionAt), length, *expression}}));
      return;
    }
    // What the documentation leaves open, or says differs: unsafe.
    if (bare.size() < condition.size()) {
      // "if x = 5 {": v1 compares with the text "5 {"; the brace as its block's.
      if (const std::optional<std::string> braced = LegacyComparison(bare)) {
        out.push_back(Make(i, rule, false,
                           "Put the condition in parentheses, the brace opening its block: " + head + *braced +
                               " { (changes what runs: v1 compares with the text that ends in the brace)",
                           {{At(i, conditionAt), bare.size(), *braced}}));
        return;
      }
    }
    if (IsPlainName(bare)) {
      // "if x": whether the legacy IF and an expression take the same values
      // as false (blank or 0), the documentation does not say.
      out.push_back(Make(i, rule, false,
                         "Put the variable in parentheses: " + head + "(" + std::string(bare) +
                             ") (may change what runs: the documentation does not say both take the same values "
                             "as false)",
                         {{At(i, conditionAt), bare.size(), "(" + std::string(bare) + ")"}}));
    }
  }

  // Loop, 3  ->  Loop 3
  void LoopComma(std::size_t i, std::vector<Fix>& out) {
    const LineText t = TextOf(i);
    const std::string_view s = t.statement;
    std::string_view rest = s.substr(t.indent.size());
    if (!TakeWord(rest, "LOOP")) return;
    const std::size_t wordEnd = s.size() - rest.size();
    const std::size_t comma = SkipBlanks(s, wordEnd);
    if (comma >= s.size() || s[comma] != ',') return;
    const std::size_t count = SkipBlanks(s, comma + 1);
    if (count >= s.size() || (!IsDigit(s[count]) && s[count] != '%')) return;
    out.push_back(Make(i, kLoopFollower, true,
                       "Drop the comma after LOOP: Loop " + std::string(s.substr(count, 40)),
                       {{At(i, wordEnd), count - wordEnd, " "}}));
  }

  // if (a) and (b)  ->  if ((a) and (b));  if (x) MsgBox  ->  two lines (unsafe)
  void IfWithCommand(std::size_t i, std::vector<Fix>& out) {
    const LineText t = TextOf(i);
    const std::string_view s = t.statement;
    std::string_view rest = s.substr(t.indent.size());
    if (!TakeWord(rest, "IF")) return;
    const std::size_t open = SkipBlanks(s, s.size() - rest.size());
    if (open >= s.size() || s[open] != '(') return;
    const std::size_t close = ClosingParenthesis(s, open);
    if (close == std::string_view::npos) return;
    std::size_t end = s.size();
    if (s.back() == '{' && end - 1 > close) {
      end = s.size() - 1;
      while (end > close + 1 && IsBlank(s[end - 1])) --end;
      if (end == s.size() - 1) return;  // "{" right after the condition: part of it
    }
    const std::size_t next = SkipBlanks(s, close + 1);
    if (next >= end) return;
    const std::string_view after = s.substr(next, end - next);
    const std::string upper = UpperAscii(WordAt(after, 0));
    const bool operatorFollows = upper == "AND" || upper == "OR" ||
                                 (upper.empty() && std::string_view("&|=<>!+-*/.?").find(after[0]) != std::string_view::npos);
    if (operatorFollows) {
      if (!t.endsClean) return;
      const std::string_view condition = s.substr(open, end - open);
      const Parentheses p = ScanParentheses(condition);
      if (!p.balanced || p.topComma) return;
      out.push_back(Make(i, kIfWithCommand, true,
                         "Put the whole condition in parentheses: if (" + std::string(condition) + ")",
                         {{At(i, open), 0, "("}, {At(i, end), 0, ")"}}));
      return;
    }
    if (upper.empty() || !IsLetter(after[0]) || end != s.size() || t.raw.find(';') != std::string_view::npos)
      return;
    // v1 reads all that follows an IF's parentheses as part of its
    // condition: under the IF, the command runs as its body instead.
    out.push_back(Make(i, kIfWithCommand, false,
                       "Move the command to its own line under the IF (changes what runs: v1 reads it as part "
                       "of the condition)",
                       {{At(i, close + 1), next - (close + 1),
                         LineEndAfter(i) + std::string(t.indent) + unit_}}));
  }

  // The statement line before line `i`, skipping lines without one.
  std::optional<std::size_t> StatementBefore(std::size_t i) const {
    while (i-- > 0)
      if (!NormaliseLine(Raw(lines_[i])).empty()) return i;
    return std::nullopt;
  }

  void UnbracedBlock(std::size_t i, std::vector<Fix>& out) {
    const std::optional<std::size_t> body = StatementBefore(i);
    const std::optional<std::size_t> keyword = body ? StatementBefore(*body) : std::nullopt;
    if (!keyword || alone_[*body] || alone_[*keyword]) return;
    const LineText key = TextOf(*keyword), second = TextOf(i), first = TextOf(*body);
    const std::string word = UpperAscii(WordAt(key.statement, key.indent.size()));
    const std::int64_t keyWidth = Width(key.indent, tabWidth_);
    const std::int64_t bodyWidth = Width(second.indent, tabWidth_);

    if (keyWidth < bodyWidth) {
      // The line and those after it at its indentation or deeper, to the
      // keyword's indentation: they run after the block already.
      Fix fix = Make(i, kUnbracedBlock, true,
                     "Outdent this line and those after it to the " + word +
                         "'s indentation: they run after it (only the layout changes)");
      for (std::size_t j = i; j < lines_.size(); ++j) {
        const LineText t = TextOf(j);
        if (t.statement.empty()) {
          // A comment line among them moves along when it is as deep.
          if (!alone_[j] && t.raw.size() > t.indent.size() && t.indent.starts_with(second.indent))
            fix.edits.push_back({lines_[j].start, second.indent.size(), std::string(key.indent)});
          continue;
        }
        if (Width(t.indent, tabWidth_) < bodyWidth) break;
        if (alone_[j] || !t.indent.starts_with(second.indent)) return;
        fix.edits.push_back({lines_[j].start, second.indent.size(), std::string(key.indent)});
      }
      out.push_back(std::move(fix));
    } else {
      // The block's one line, indented a level deeper than the keyword.
      out.push_back(Make(i, kUnbracedBlock, true,
                         "Indent the " + word + "'s one line a level deeper: only it belongs to the " + word +
                             " (only the layout changes)",
                         {{lines_[*body].start, first.indent.size(), std::string(key.indent) + unit_}}));
    }

    // Braces around both lines: both then run under the keyword. Not when
    // the keyword's line holds its one statement itself.
    const std::string_view afterWord = TrimBlanks(key.statement.substr(key.indent.size() + word.size()));
    if (word == "ELSE" && !afterWord.empty()) {
      std::string_view w = afterWord;
      if (!TakeWord(w, "IF") || (!w.empty() && IsNameChar(w[0]))) return;
    }
    if (word == "IF" && !afterWord.empty() && afterWord[0] == '(') {
      const std::size_t open = key.statement.size() - afterWord.size();
      const std::size_t close = ClosingParenthesis(key.statement, open);
      if (close == std::string_view::npos || close + 1 < key.statement.size()) return;
    }
    out.push_back(Make(i, kUnbracedBlock, false,
                       "Put both lines in braces, so that both run under the " + word + " (changes what runs)",
                       {{lines_[*body].start, 0, std::string(key.indent) + "{" + LineEndAfter(*body)},
                        {lines_[i].end, 0, LineEndAfter(i) + std::string(key.indent) + "}"}}));
  }

  std::string_view text_;
  std::int32_t tabWidth_;
  std::vector<Line> lines_;
  std::vector<char> alone_;
  std::string unit_;
  bool autoTrimUsed_;
};

// Findings as (line, rule).
class FindingCollector : public ReportSink {
 public:
  void Clear() override { found.clear(); }
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding& finding) override { found.push_back({finding.line, finding.rule}); }
  std::vector<FindingAt> found;
};

bool Meets(const FixEdit& a, const FixEdit& b) {
  const std::size_t aEnd = a.offset + a.length, bEnd = b.offset + b.length;
  if (a.length == 0 || b.length == 0) return a.offset <= bEnd && b.offset <= aEnd;
  return a.offset < bEnd && b.offset < aEnd;
}

// The text with `fixes` applied, and for each of its lines the line of the
// original it comes from (a line a fix made comes from the fix's line).
struct Applied {
  std::string text;
  std::vector<std::int64_t> origin;  // origin[new line - 1] = original line
};

Applied ApplyEdits(std::string_view text, const std::vector<Line>& oldLines,
                   const std::vector<const Fix*>& fixes) {
  std::vector<const FixEdit*> edits;
  for (const Fix* fix : fixes)
    for (const FixEdit& edit : fix->edits) edits.push_back(&edit);
  std::stable_sort(edits.begin(), edits.end(),
                   [](const FixEdit* a, const FixEdit* b) { return a->offset < b->offset; });
  // Pieces of the new text: copied from [origin, ...) or written by an edit at origin.
  struct Piece {
    std::size_t at, origin;
    bool copied;
  };
  std::vector<Piece> pieces;
  Applied out;
  out.text.reserve(text.size() + 64);
  std::size_t from = 0;
  for (const FixEdit* edit : edits) {
    pieces.push_back({out.text.size(), from, true});
    out.text.append(text.substr(from, edit->offset - from));
    pieces.push_back({out.text.size(), edit->offset, false});
    out.text += edit->text;
    from = edit->offset + edit->length;
  }
  pieces.push_back({out.text.size(), from, true});
  out.text.append(text.substr(from));

  const std::vector<Line> newLines = SplitLines(out.text);
  std::size_t piece = 0;
  for (const Line& line : newLines) {
    while (piece + 1 < pieces.size() && pieces[piece + 1].at <= line.start) ++piece;
    const Piece& p = pieces[piece];
    const std::size_t offset = p.copied ? p.origin + (line.start - p.at) : p.origin;
    const auto it = std::upper_bound(oldLines.begin(), oldLines.end(), offset,
                                     [](std::size_t o, const Line& l) { return o < l.start; });
    out.origin.push_back(static_cast<std::int64_t>(it - oldLines.begin()));
  }
  return out;
}

}  // namespace

std::vector<FindingAt> FindingsIn(std::string_view text, std::int32_t tabWidth) {
  MemorySource source(text);
  ScriptReader reader(source);
  FindingCollector collector;
  CheckScript(reader, collector, tabWidth, kAllRules);
  return collector.found;
}

std::vector<Fix> FixesFor(std::string_view text, const std::vector<FindingAt>& targets, std::int32_t tabWidth) {
  FixFinder finder(text, tabWidth);
  std::vector<Fix> fixes;
  for (const FindingAt& target : targets) finder.Add(target, fixes);
  return fixes;
}

FixedText ApplyFixes(std::string_view text, std::vector<Fix> fixes, std::int32_t tabWidth,
                     const std::vector<FindingAt>* found) {
  // In the findings' order; of a finding's fixes, the first that fits.
  std::stable_sort(fixes.begin(), fixes.end(), [](const Fix& a, const Fix& b) { return a.line < b.line; });
  std::vector<const Fix*> taken;
  bool clashed = false;
  std::set<std::pair<std::int64_t, int>> mended;
  std::map<std::size_t, std::size_t> edited;  // the edits taken: offset -> end
  auto clashes = [&](const FixEdit& edit) {
    auto it = edited.upper_bound(edit.offset);
    if (it != edited.end() && Meets(edit, {it->first, it->second - it->first, {}})) return true;
    if (it == edited.begin()) return false;
    --it;
    if (Meets(edit, {it->first, it->second - it->first, {}})) return true;
    // Several edits may start at one offset only as one fix's own.
    return false;
  };
  for (const Fix& fix : fixes) {
    if (fix.edits.empty() || mended.count({fix.line, fix.rule})) continue;
    bool clash = false;
    for (const FixEdit& edit : fix.edits) clash = clash || clashes(edit);
    if (clash) {
      clashed = true;
      continue;
    }
    taken.push_back(&fix);
    mended.insert({fix.line, fix.rule});
    for (const FixEdit& edit : fix.edits) edited.emplace(edit.offset, edit.offset + edit.length);
  }

  std::map<std::pair<std::int64_t, int>, int> before;
  if (!taken.empty())
    for (const FindingAt& f : found ? *found : FindingsIn(text, tabWidth)) ++before[{f.line, f.rule}];
  int rounds = 0;
  const std::vector<Line> lines = taken.empty() ? std::vector<Line>() : SplitLines(text);
  while (!taken.empty()) {
    Applied applied = ApplyEdits(text, lines, taken);
    std::map<std::pair<std::int64_t, int>, int> expected = before;
    for (const Fix* fix : taken) --expected[{fix->line, fix->rule}];
    std::vector<std::int64_t> unexplained;
    for (const FindingAt& f : FindingsIn(applied.text, tabWidth)) {
      const std::int64_t origin = f.line - 1 < static_cast<std::int64_t>(applied.origin.size())
                                      ? applied.origin[f.line - 1]
                                      : f.line;
      int& left = expected[{origin, f.rule}];
      if (left > 0) --left;
      else unexplained.push_back(origin);
    }
    if (unexplained.empty()) {
      FixedText out;
      out.text = std::move(applied.text);
      out.clashed = clashed;
      for (const Fix* fix : taken) out.applied.push_back(*fix);
      return out;
    }
    // For each new finding, leave out the fix nearest to it, an unsafe one
    // within a few lines first; after many rounds, every fix near one.
    const bool manyRounds = ++rounds > 32;
    auto distanceTo = [&](const Fix* fix, std::int64_t line) {
      std::int64_t lo = fix->line, hi = fix->line;
      for (const FixEdit& edit : fix->edits) {
        const auto it = std::upper_bound(lines.begin(), lines.end(), edit.offset,
                                         [](std::size_t o, const Line& l) { return o < l.start; });
        const auto at = static_cast<std::int64_t>(it - lines.begin());
        lo = std::min(lo, at);
        hi = std::max(hi, at);
      }
      return line < lo ? lo - line : line > hi ? line - hi : 0;
    };
    std::vector<char> drop(taken.size(), 0);
    for (const std::int64_t line : unexplained) {
      std::size_t nearest = 0;
      std::pair<std::int64_t, bool> best{INT64_MAX, true};
      for (std::size_t k = 0; k < taken.size(); ++k) {
        const std::int64_t distance = distanceTo(taken[k], line);
        if (manyRounds && distance <= 3) drop[k] = 1;
        // An unsafe fix within a few lines goes before any safe one.
        const std::pair<std::int64_t, bool> key{
            !taken[k]->safe && distance <= 3 ? distance - 4 : distance, taken[k]->safe};
        if (key < best) best = key, nearest = k;
      }
      drop[nearest] = 1;
    }
    std::vector<const Fix*> kept;
    for (std::size_t k = 0; k < taken.size(); ++k)
      if (!drop[k]) kept.push_back(taken[k]);
    taken = std::move(kept);
  }
  return {std::string(text), {}, clashed};
}
