#include "fixes.h"

#include <algorithm>
#include <bit>
#include <future>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <optional>
#include <tuple>

#include "byte_source.h"
#include "check_script.h"
#include "line_scan.h"
#include "pieces.h"
#include "report_sink.h"
#include "script_model.h"
#include "script_reader.h"

namespace {

using Line = HeldLine;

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
  return std::none_of(std::begin(kWords), std::end(kWords),
                      [&](std::string_view word) { return IsWord(name, word); });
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
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The bytes up to the next one read here go as they are.
    std::size_t plain = i;
    while (plain < value.size() && value[plain] != '%' && value[plain] != '"' && value[plain] != '`') ++plain;
    out.append(value.substr(i, plain - i));
    if ((i = plain) == value.size()) break;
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
    }
  }
  out += '"';
  return out;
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
    if (IsWord(word, "AND") || IsWord(word, "OR") || IsWord(word, "NOT")) return true;
    i += word.size();
  }
  return false;
}

// What an unsafe fix says when only an #Include stands in its way.
constexpr const char* kIncludedSyntax =
    " (may change what it does: an #Include'd file may change its settings or what ` % and ; mean)";

// Whether the script calls a library's function, looked at once for all
// the finders of one script, by the first fix that asks.
struct LibraryLook {
  std::once_flag once;
  bool calls = false;
};

class FixFinder {
 public:
  FixFinder(std::string_view text, const ScriptModel& model, std::int32_t tabWidth, bool titles,
            const std::string& unit, LibraryLook& library)
      : text_(text), tabWidth_(tabWidth), titles_(titles), script_(model), lines_(script_.lines), unit_(unit),
        library_(library) {}

  void Add(const FindingAt& target, std::vector<Fix>& out) {
    // Under other comment, escape or reference characters, no line reads
    // as the fixes read it.
    if (script_.context.syntaxDirectives) return;
    const std::int64_t index = target.line - 1;
    if (index < 0 || index >= static_cast<std::int64_t>(script_.checkedLines) || Alone(index)) return;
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
  std::string_view Raw(const Line& line) const { return LineBytes(text_, line); }
  // A lone reference's value, trimmed as AutoTrim says: the same as
  // Trim() only where nothing may turn AutoTrim off, stand for the built-in
  // Trim, or hold data Trim() does not keep.
  bool TrimKnown() {
    const ScriptContext& c = script_.context;
    return !c.autoTrim && !c.include && !c.ownTrim && !c.binaryData && !LibraryCall();
  }
  // A legacy IF compares text as StringCaseSense says, the expression's
  // "=" never case-sensitively.
  bool CaseKnown() { return !script_.context.stringCaseSense && !script_.context.include && !LibraryCall(); }
  bool LibraryCall() {
    std::call_once(library_.once, [this] { library_.calls = CallsALibrary(text_, script_); });
    return library_.calls;
  }
  bool Alone(std::size_t i) const { return i >= script_.checkedLines || script_.model[i].Alone(); }
  // The offset of the line's first byte after a byte order mark.
  std::size_t LineStart(std::size_t i) const { return static_cast<std::size_t>(Raw(lines_[i]).data() - text_.data()); }
  LineText TextOf(std::size_t i) const { return ReadLineText(Raw(lines_[i])); }
  // The line end a new line break after line `i` takes: its own, or the
  // one before it for a last line that has none.
  std::string LineEndAfter(std::size_t i) const {
    for (std::size_t j = i + 1; j-- > 0;)
      if (lines_[j].next > lines_[j].end) return std::string(text_.substr(lines_[j].end, lines_[j].next - lines_[j].end));
    return "\r\n";
  }
  std::size_t At(std::size_t i, std::size_t column) const { return LineStart(i) + column; }

  // A fix's title from its pieces; none where no one reads it.
  std::string Title(std::initializer_list<std::string_view> pieces) const {
    std::string title;
    if (!titles_) return title;
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    title.reserve(size);
    for (const std::string_view piece : pieces) title.append(piece);
    return title;
  }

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
      // An #Include'd file may change what ` % and ; mean below it.
      const bool known = !script_.context.include;
      out.push_back(Make(i, kEqualsAssignment, known,
                         Title({"Use an expression assignment: ", name, " := ", *quoted, known ? "" : kIncludedSyntax}),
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
    if (refs == 1 && parts.size() == 1 && TrimKnown()) {
      const std::string expr = "Trim(" + parts[0] + ")";
      out.push_back(Make(i, kEqualsAssignment, true,
                         Title({"Use an expression assignment: ", name, " := ", expr}),
                         {{editAt, editLength, " := " + expr}}));
      return;
    }
    std::string expr;
    for (const std::string& part : parts) expr += (expr.empty() ? "" : " . ") + part;
    out.push_back(Make(i, kEqualsAssignment, false,
                       Title({"Use an expression assignment: ", name, " := ", expr,
                              " (changes what it stores when AutoTrim would trim the variables)"}),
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
  struct Comparison {
    std::string expression;
    bool text = false;  // the value is text, which StringCaseSense may compare case-sensitively
  };
  static std::optional<Comparison> LegacyComparison(std::string_view condition) {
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
    Comparison c;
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
      c.text = true;
    }
    c.expression = "(" + std::string(first) + " " + std::string(op) + " " + written + ")";
    return c;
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
    if (const std::optional<Comparison> c = LegacyComparison(condition)) {
      // Numbers compare as numbers both ways; text as StringCaseSense says
      // in the legacy IF, and never case-sensitively with the expression's
      // "=" (StringCaseSense page).
      const bool caseKnown = !c->text || CaseKnown();
      const bool safe = caseKnown && !script_.context.include;
      const std::string_view why =
          !caseKnown ? " (may change what runs: StringCaseSense, which the script, a file it includes or a library "
                       "function may set, makes the legacy IF compare text case-sensitively, never the "
                       "expression's \"=\")"
          : safe ? ""
                 : kIncludedSyntax;
      out.push_back(Make(i, rule, safe, Title({"Put the condition in parentheses: ", head, c->expression, why}),
                         {{At(i, conditionAt), condition.size(), c->expression}}));
      return;
    }
    // An expression: the brace of the one true brace style stays after it,
    // with or without a blank before it (If (expression) page).
    std::string_view bare = condition;
    if (bare.size() > 1 && bare.back() == '{') bare = TrimBlanks(bare.substr(0, bare.size() - 1));
    if (std::optional<std::string> expression = WrappedExpression(bare)) {
      out.push_back(Make(i, rule, true, Title({"Put the condition in parentheses: ", head, *expression}),
                         {{At(i, conditionAt), bare.size(), *expression}}));
      return;
    }
    // "if x": it matches no legacy form, so v1 reads it as an expression
    // already (If (expression) page), which the parentheses keep.
    if (IsPlainName(bare)) {
      out.push_back(Make(i, rule, true, Title({"Put the variable in parentheses: ", head, "(", bare, ")"}),
                         {{At(i, conditionAt), bare.size(), "(" + std::string(bare) + ")"}}));
      return;
    }
    // "if x = 5 {": v1 compares with the text "5 {"; the brace as its
    // block's changes what runs.
    if (bare.size() < condition.size()) {
      if (const std::optional<Comparison> braced = LegacyComparison(bare)) {
        out.push_back(Make(i, rule, false,
                           Title({"Put the condition in parentheses, the brace opening its block: ", head,
                                  braced->expression,
                                  " { (changes what runs: v1 compares with the text that ends in the brace)"}),
                           {{At(i, conditionAt), bare.size(), braced->expression}}));
      }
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
                       Title({"Drop the comma after LOOP: Loop ", s.substr(count, 40)}),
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
    // The brace of the one true brace style, with or without a blank
    // before it (If (expression) page), stays after the condition.
    if (s.back() == '{' && end - 1 > close) {
      end = s.size() - 1;
      while (end > close + 1 && IsBlank(s[end - 1])) --end;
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
                         Title({"Put the whole condition in parentheses: if (", condition, ")"}),
                         {{At(i, open), 0, "("}, {At(i, end), 0, ")"}}));
      return;
    }
    if (upper.empty() || !IsLetter(after[0]) || end != s.size() || t.raw.find(';') != std::string_view::npos)
      return;
    // v1 reads all that follows an IF's parentheses as part of its
    // condition: under the IF, the command runs as its body instead.
    out.push_back(Make(i, kIfWithCommand, false,
                       Title({"Move the command to its own line under the IF (changes what runs: v1 reads it as part "
                              "of the condition)"}),
                       {{At(i, close + 1), next - (close + 1),
                         LineEndAfter(i) + std::string(t.indent) + unit_}}));
  }

  // The statement line before line `i`, skipping blank lines and comments.
  std::optional<std::size_t> StatementBefore(std::size_t i) const {
    while (i-- > 0) {
      const LineKind kind = script_.model[i].kind;
      if (kind != LineKind::Blank && kind != LineKind::CommentBlock) return i;
    }
    return std::nullopt;
  }

  void UnbracedBlock(std::size_t i, std::vector<Fix>& out) {
    const std::optional<std::size_t> body = StatementBefore(i);
    const std::optional<std::size_t> keyword = body ? StatementBefore(*body) : std::nullopt;
    if (!keyword || Alone(*body) || Alone(*keyword)) return;
    // The finding's premise, as v1 reads the lines: the keyword's statement
    // owns the next one, which owns none itself (no IfExist whose own body
    // follows, no label, no brace), so that the block ends with it and
    // this line runs after it.
    if (!script_.model[*keyword].ownsNext || !IsSimpleStatement(NormaliseLine(Raw(lines_[*body])))) return;
    // The keyword's statement may be owned in turn by those above it: the
    // line runs after the outermost of them.
    std::size_t outer = *keyword;
    for (std::optional<std::size_t> above = StatementBefore(outer); above; above = StatementBefore(outer)) {
      const ModelLine& m = script_.model[*above];
      // A statement that goes on over lines may own the keyword's: not ours to guess.
      if (m.joined || m.kind == LineKind::Section) return;
      if (m.kind != LineKind::Statement || !m.ownsNext) break;
      outer = *above;
    }
    const LineText key = TextOf(outer), own = TextOf(*keyword), second = TextOf(i), first = TextOf(*body);
    const std::string word = UpperAscii(WordAt(own.statement, own.indent.size()));
    const std::string outerWord = UpperAscii(WordAt(key.statement, key.indent.size()));
    const std::int64_t keyWidth = Width(key.indent, tabWidth_);
    const std::int64_t bodyWidth = Width(second.indent, tabWidth_);

    if (keyWidth < bodyWidth) {
      // The line and those after it at its indentation or deeper, to the
      // keyword's indentation: they run after the block already.
      Fix fix = Make(i, kUnbracedBlock, true,
                     Title({"Outdent this line and those after it to the ", outerWord,
                           "'s indentation: they run after it (only the layout changes)"}));
      for (std::size_t j = i; j < lines_.size(); ++j) {
        const LineText t = TextOf(j);
        if (t.statement.empty()) {
          // A comment line among them moves along when it is as deep.
          if (!Alone(j) && t.raw.size() > t.indent.size() && t.indent.starts_with(second.indent))
            fix.edits.push_back({LineStart(j), second.indent.size(), std::string(key.indent)});
          continue;
        }
        if (Width(t.indent, tabWidth_) < bodyWidth) break;
        if (Alone(j) || !t.indent.starts_with(second.indent)) return;
        fix.edits.push_back({LineStart(j), second.indent.size(), std::string(key.indent)});
      }
      out.push_back(std::move(fix));
    } else if (outer == *keyword) {
      // The block's one line, indented a level deeper than the keyword.
      out.push_back(Make(i, kUnbracedBlock, true,
                         Title({"Indent the ", word, "'s one line a level deeper: only it belongs to the ", word,
                                " (only the layout changes)"}),
                         {{LineStart(*body), first.indent.size(), std::string(key.indent) + unit_}}));
    }

    // Braces around both lines: both then run under the keyword. Not when
    // the keyword's line holds its one statement itself.
    const std::string_view afterWord = TrimBlanks(own.statement.substr(own.indent.size() + word.size()));
    if (word == "ELSE" && !afterWord.empty()) {
      std::string_view w = afterWord;
      if (!TakeWord(w, "IF") || (!w.empty() && IsNameChar(w[0]))) return;
    }
    if (word == "IF" && !afterWord.empty() && afterWord[0] == '(') {
      const std::size_t open = own.statement.size() - afterWord.size();
      const std::size_t close = ClosingParenthesis(own.statement, open);
      if (close == std::string_view::npos || close + 1 < own.statement.size()) return;
    }
    out.push_back(Make(i, kUnbracedBlock, false,
                       Title({"Put both lines in braces, so that both run under the ", word, " (changes what runs)"}),
                       {{LineStart(*body), 0, std::string(own.indent) + "{" + LineEndAfter(*body)},
                        {lines_[i].end, 0, LineEndAfter(i) + std::string(own.indent) + "}"}}));
  }

  std::string_view text_;
  std::int32_t tabWidth_;
  bool titles_;
  const ScriptModel& script_;
  const std::vector<Line>& lines_;
  const std::string& unit_;
  LibraryLook& library_;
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

// The lines a fix touches, [lo, hi], and whether it is safe.
struct FixSpan {
  std::int64_t lo, hi;
  bool safe;
};

std::int64_t DistanceTo(std::int64_t lo, std::int64_t hi, std::int64_t line) {
  return line < lo ? lo - line : line > hi ? line - hi : 0;
}

// The fixes a new finding is near, out of a script's many: a tree over the
// fixes in their order, each node with the lowest and highest line of the
// fixes below it, so that a look passes over all that lie far. Scanning
// every fix for every new finding took minutes on a large script.
class SpanTree {
 public:
  explicit SpanTree(const std::vector<FixSpan>& spans) {
    while (leaves_ < spans.size()) leaves_ *= 2, ++levels_;
    nodes_.assign(2 * leaves_, Node{});
    for (std::size_t k = 0; k < spans.size(); ++k) nodes_[leaves_ + k] = {spans[k].lo, spans[k].hi, !spans[k].safe};
    for (std::size_t n = leaves_ - 1; n >= 1; --n) {
      const Node &l = nodes_[2 * n], &r = nodes_[2 * n + 1];
      nodes_[n] = {std::min(l.lo, r.lo), std::max(l.hi, r.hi), l.unsafe || r.unsafe};
    }
  }

  // The first fix, in their order, of those nearest to `line`: an unsafe
  // one within `close` lines before any other, then the nearest, an unsafe
  // one before a safe one as near.
  std::size_t Nearest(std::int64_t line, std::int64_t close) const {
    // (distance, less by close + 1 for an unsafe fix that close; not
    // unsafe; the fix's place), the least wins. A node's, from its lines,
    // whether it holds an unsafe fix and its first place, is at most that
    // of any fix below it: a node whose key is no less than the best so
    // far holds none better. The nearer child is looked at first.
    using Key = std::tuple<std::int64_t, bool, std::size_t>;
    const auto keyOf = [&](std::size_t n) {
      const Node& node = nodes_[n];
      const std::int64_t distance = DistanceTo(node.lo, node.hi, line);
      const int depth = std::bit_width(n) - 1;
      const std::size_t first = (n << (levels_ - depth)) - leaves_;
      return Key{node.unsafe && distance <= close ? distance - (close + 1) : distance, !node.unsafe, first};
    };
    Key best{INT64_MAX, true, SIZE_MAX};
    std::vector<std::pair<std::size_t, Key>> stack{{1, keyOf(1)}};
    while (!stack.empty()) {
      const auto [n, key] = stack.back();
      stack.pop_back();
      if (key >= best) continue;
      if (n >= leaves_) {
        best = key;
        continue;
      }
      Key left = keyOf(2 * n), right = keyOf(2 * n + 1);
      if (left < right) {
        stack.push_back({2 * n + 1, right});
        stack.push_back({2 * n, left});
      } else {
        stack.push_back({2 * n, left});
        stack.push_back({2 * n + 1, right});
      }
    }
    return std::get<2>(best);
  }

  // Every fix within `close` lines of `line`, appended to `out`.
  void Within(std::int64_t line, std::int64_t close, std::vector<std::size_t>& out) const {
    std::vector<std::size_t> stack{1};
    while (!stack.empty()) {
      const std::size_t n = stack.back();
      stack.pop_back();
      const Node& node = nodes_[n];
      if (DistanceTo(node.lo, node.hi, line) > close) continue;
      if (n >= leaves_) {
        out.push_back(n - leaves_);
        continue;
      }
      stack.push_back(2 * n + 1);
      stack.push_back(2 * n);
    }
  }

 private:
  struct Node {
    // Far beyond any line, so that an empty leaf is near none and no
    // distance overflows.
    std::int64_t lo = INT64_MAX / 4, hi = INT64_MIN / 4;
    bool unsafe = false;
  };
  std::size_t leaves_ = 1;
  int levels_ = 0;  // leaves_ is 2 to this
  std::vector<Node> nodes_;
};

// The text with `fixes` applied, and for each of its lines the line of the
// original it comes from (a line a fix made comes from the fix's line).
// The text the edits make, and where its pieces come from.
struct Edited {
  std::string text;
  // Pieces of the new text: copied from [origin, ...) or written by an
  // edit at origin.
  struct Piece {
    std::size_t at, origin;
    bool copied;
  };
  std::vector<Piece> pieces;
  std::size_t made = 0;  // line ends the edits write
};

Edited EditedText(std::string_view text, const std::vector<Fix*>& fixes) {
  std::vector<const FixEdit*> edits;
  for (const Fix* fix : fixes)
    for (const FixEdit& edit : fix->edits) edits.push_back(&edit);
  const auto byOffset = [](const FixEdit* a, const FixEdit* b) { return a->offset < b->offset; };
  if (!std::is_sorted(edits.begin(), edits.end(), byOffset)) std::stable_sort(edits.begin(), edits.end(), byOffset);
  Edited out;
  std::size_t grown = 0;
  for (const FixEdit* edit : edits) grown += edit->text.size();
  out.text.reserve(text.size() + grown);
  std::size_t from = 0;
  for (const FixEdit* edit : edits) {
    out.pieces.push_back({out.text.size(), from, true});
    out.text.append(text.substr(from, edit->offset - from));
    out.pieces.push_back({out.text.size(), edit->offset, false});
    out.text += edit->text;
    from = edit->offset + edit->length;
    out.made += static_cast<std::size_t>(
        std::count_if(edit->text.begin(), edit->text.end(), [](char c) { return c == '\n' || c == '\r'; }));
  }
  out.pieces.push_back({out.text.size(), from, true});
  out.text.append(text.substr(from));
  return out;
}

// For each line of the edited text, the line of the original it comes
// from: origin[new line - 1] = original line. On up to `threads` threads,
// each taking a piece of kCheckBytesAPiece bytes or more from a line start
// (after an LF): each counts its lines, then finds their origins, from the
// piece and the old line its first line start lies in.
std::vector<std::int64_t> Origins(const Edited& edited, const std::vector<Line>& oldLines, int threads = 1) {
  const std::string_view text = edited.text;
  const std::vector<Edited::Piece>& pieces = edited.pieces;
  // The offset in the original that a new line's start comes from.
  const auto offsetOf = [&pieces](std::size_t piece, std::size_t start) {
    const Edited::Piece& p = pieces[piece];
    return p.copied ? p.origin + (start - p.at) : p.origin;
  };
  // The lines of [from, to) with their origins, from the piece and the old
  // line its first start lies in: the new lines' starts come in order, and
  // so do the offsets they come from, so each is found by going on from
  // the last.
  const auto each = [&](std::size_t from, std::size_t to, std::size_t piece, std::size_t old, auto&& put) {
    HeldLineCursor cursor(text.substr(from, to - from));
    for (Line line{}; cursor.Next(line);) {
      const std::size_t start = from + line.start;
      while (piece + 1 < pieces.size() && pieces[piece + 1].at <= start) ++piece;
      const std::size_t offset = offsetOf(piece, start);
      while (old < oldLines.size() && oldLines[old].start <= offset) ++old;
      put(static_cast<std::int64_t>(old));
    }
  };
  const auto atOnce = [&] {
    std::vector<std::int64_t> origin;
    // A line the edits make comes with a line end of its own.
    origin.reserve(oldLines.size() + edited.made + 1);
    HeldLineCursor whole(text);
    each(0, whole.stop(), 0, 0, [&origin](std::int64_t line) { origin.push_back(line); });
    return origin;
  };
  // A part may start from where its first start lies only where the
  // offsets before it never went past that one's: where each piece that
  // a line start may lie in comes from at or after where the last one ends.
  const std::size_t wanted = PieceCount(text.size(), kCheckBytesAPiece, threads);
  if (wanted == 1) return atOnce();
  bool inOrder = true;
  for (std::size_t k = 0, end = 0; k < pieces.size() && inOrder; ++k) {
    const std::size_t next = k + 1 < pieces.size() ? pieces[k + 1].at : text.size();
    if (next == pieces[k].at && k + 1 < pieces.size()) continue;  // no line start lies in it
    inOrder = pieces[k].origin >= end;
    end = offsetOf(k, next);
  }
  if (!inOrder) return atOnce();
  const std::vector<std::size_t> from = LinePieces(text, wanted);
  const std::size_t parts = from.size() - 1;
  std::vector<std::size_t> at(parts + 1, 0);
  std::vector<char> cut(parts, 0);  // a Ctrl-Z, where the lines stop
  InPieces(parts, [&](std::size_t k) {
    HeldLineCursor cursor(text.substr(from[k], from[k + 1] - from[k]));
    std::size_t count = 0;
    for (Line line{}; cursor.Next(line);) ++count;
    at[k + 1] = count;
    cut[k] = cursor.stop() < from[k + 1] - from[k];
  });
  if (std::find(cut.begin(), cut.end(), 1) != cut.end()) return atOnce();
  for (std::size_t k = 0; k < parts; ++k) at[k + 1] += at[k];
  std::vector<std::int64_t> origin(at[parts]);
  InPieces(parts, [&](std::size_t k) {
    // The piece and the old line of the part's first start, as the pass
    // from the text's start would have them there.
    const auto piece = static_cast<std::size_t>(
        std::upper_bound(pieces.begin(), pieces.end(), from[k],
                         [](std::size_t start, const Edited::Piece& p) { return start < p.at; }) -
        pieces.begin() - 1);
    const std::size_t offset = offsetOf(piece, from[k]);
    const auto old = static_cast<std::size_t>(
        std::upper_bound(oldLines.begin(), oldLines.end(), offset,
                         [](std::size_t o, const Line& l) { return o < l.start; }) -
        oldLines.begin());
    std::int64_t* to = origin.data() + at[k];
    each(from[k], from[k + 1], k == 0 ? 0 : piece, k == 0 ? 0 : old, [&to](std::int64_t line) { *to++ = line; });
  });
  return origin;
}

}  // namespace

std::vector<FindingAt> FindingsIn(std::string_view text, std::int32_t tabWidth, int threads,
                                  std::size_t bytesAPiece) {
  std::size_t pieces = PieceCount(text.size(), bytesAPiece, threads);
  if (pieces == 1) {
    MemorySource source(text);
    ScriptReader reader(source);
    FindingCollector collector;
    CheckScript(reader, collector, tabWidth, kAllRules);
    return std::move(collector.found);
  }
  // The text in pieces from line starts (after an LF), checked side by
  // side, each as if the script started there; a piece that the lines
  // before leave in the watch of a block is checked again from where they
  // leave off, once they are. The reader takes a text that starts with a
  // UTF-16 byte order mark for UTF-16: a text that does is read at once,
  // and no piece starts with one.
  const auto utf16Mark = [text](std::size_t at) {
    const std::string_view two = text.substr(at, 2);
    return two == "\xFF\xFE" || two == "\xFE\xFF";
  };
  if (utf16Mark(0)) pieces = 1;
  const std::vector<std::size_t> from =
      LinePieces(text, pieces, [&utf16Mark](std::size_t at) { return !utf16Mark(at); });
  pieces = from.size() - 1;
  struct Piece {
    std::vector<FindingAt> found;
    CheckState end;
    bool ctrlZ = false;  // a Ctrl-Z, where the check stops
  };
  std::vector<Piece> checked(pieces);
  const auto check = [&](std::size_t k, CheckState state) {
    const std::string_view bytes = text.substr(from[k], from[k + 1] - from[k]);
    MemorySource source(bytes);
    ScriptReader reader(source);
    FindingCollector collector;
    CheckScriptFrom(reader, collector, tabWidth, kAllRules, state);
    checked[k].found = std::move(collector.found);
    checked[k].end = state;
    checked[k].ctrlZ = bytes.find('\x1a') != std::string_view::npos;
  };
  InPieces(pieces, [&check](std::size_t k) { check(k, CheckState{}); });
  std::vector<FindingAt> found = std::move(checked[0].found);
  CheckState state = checked[0].end;
  for (std::size_t k = 1; k < pieces && !checked[k - 1].ctrlZ; ++k) {
    if (!state.Fresh()) {
      check(k, state);  // numbered on from the lines before
    } else {
      for (FindingAt& f : checked[k].found) f.line += state.lines;
      checked[k].end.lines += state.lines;
    }
    found.insert(found.end(), checked[k].found.begin(), checked[k].found.end());
    state = checked[k].end;
  }
  return found;
}

std::vector<Fix> FixesFor(std::string_view text, const std::vector<FindingAt>& targets, std::int32_t tabWidth,
                          std::vector<HeldLine>* lines, bool titles) {
  return FixesFor(text, ReadScriptModel(text), targets, tabWidth, lines, titles);
}

std::vector<Fix> FixesFor(std::string_view text, ScriptModel model, const std::vector<FindingAt>& targets,
                          std::int32_t tabWidth, std::vector<HeldLine>* lines, bool titles, int threads) {
  const std::string unit = IndentUnit(text, model.lines, tabWidth);
  LibraryLook library;
  // The findings in pieces, side by side, each piece's fixes in its
  // findings' order, the pieces in theirs: the same fixes in the same order
  // as one pass gives, since a finding's fixes depend on nothing but the
  // script.
  const std::size_t pieces = PieceCount(targets.size(), kFindingsAPiece, threads);
  std::vector<std::vector<Fix>> found(pieces);
  const auto findPiece = [&](std::size_t k) {
    FixFinder finder(text, model, tabWidth, titles, unit, library);
    const std::size_t from = targets.size() * k / pieces, to = targets.size() * (k + 1) / pieces;
    // About one fix a finding: a few have two.
    found[k].reserve((to - from) + (to - from) / 8);
    for (std::size_t i = from; i < to; ++i) finder.Add(targets[i], found[k]);
  };
  InPieces(pieces, findPiece);
  std::vector<Fix> fixes = std::move(found[0]);
  if (pieces > 1) {
    std::size_t all = 0;
    for (const std::vector<Fix>& piece : found) all += piece.size();
    fixes.reserve(all);
    for (std::size_t k = 1; k < pieces; ++k) std::move(found[k].begin(), found[k].end(), std::back_inserter(fixes));
  }
  if (lines) *lines = std::move(model.lines);
  return fixes;
}

FixedText ApplyFixes(std::string_view text, std::vector<Fix> fixes, std::int32_t tabWidth,
                     const std::vector<FindingAt>* found, const std::vector<HeldLine>* split, int threads) {
  // In the findings' order; of a finding's fixes, the first that fits.
  const auto byLine = [](const Fix& a, const Fix& b) { return a.line < b.line; };
  if (!std::is_sorted(fixes.begin(), fixes.end(), byLine)) std::stable_sort(fixes.begin(), fixes.end(), byLine);
  std::vector<Fix*> taken;
  bool clashed = false;
  // The rules mended on the line of the fixes at hand: a finding's fixes
  // are next to one another, in order.
  std::int64_t mendedLine = 0;
  std::vector<int> mended;
  // The edits taken, as (offset, end) by offset. Fixes come in line order,
  // so a new edit goes at or near the end.
  std::vector<std::pair<std::size_t, std::size_t>> edited;
  const auto after = [&](std::size_t offset) {
    // Most often past the last.
    if (edited.empty() || offset >= edited.back().first) return edited.end();
    return std::upper_bound(edited.begin(), edited.end(), offset,
                            [](std::size_t o, const std::pair<std::size_t, std::size_t>& e) { return o < e.first; });
  };
  auto clashes = [&](const FixEdit& edit) {
    auto it = after(edit.offset);
    if (it != edited.end() && Meets(edit, {it->first, it->second - it->first, {}})) return true;
    if (it == edited.begin()) return false;
    --it;
    // Several edits may start at one offset only as one fix's own.
    return Meets(edit, {it->first, it->second - it->first, {}});
  };
  for (Fix& fix : fixes) {
    if (fix.line != mendedLine) mendedLine = fix.line, mended.clear();
    if (fix.edits.empty() || std::find(mended.begin(), mended.end(), fix.rule) != mended.end()) continue;
    bool clash = false;
    for (const FixEdit& edit : fix.edits) clash = clash || clashes(edit);
    if (clash) {
      clashed = true;
      continue;
    }
    taken.push_back(&fix);
    mended.push_back(fix.rule);
    for (const FixEdit& edit : fix.edits) {
      const auto at = after(edit.offset);
      // One edit an offset, the first, as a map would keep it.
      if (at != edited.begin() && std::prev(at)->first == edit.offset) continue;
      edited.insert(at, {edit.offset, edit.offset + edit.length});
    }
  }

  // The findings before, as (line, rule) keys in order, each with how many
  // times it was found.
  using Key = std::pair<std::int64_t, int>;
  std::vector<Key> keys;
  std::vector<int> before;
  if (!taken.empty()) {
    std::vector<FindingAt> own;
    if (!found) own = FindingsIn(text, tabWidth);
    for (const FindingAt& f : found ? *found : own) keys.push_back({f.line, f.rule});
    std::sort(keys.begin(), keys.end());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (!before.empty() && keys[k] == keys[before.size() - 1]) {
        ++before.back();
        continue;
      }
      keys[before.size()] = keys[k];
      before.push_back(1);
    }
    keys.resize(before.size());
  }
  auto countOf = [&](std::vector<int>& counts, Key key) -> int* {
    const auto it = std::lower_bound(keys.begin(), keys.end(), key);
    return it != keys.end() && *it == key ? &counts[static_cast<std::size_t>(it - keys.begin())] : nullptr;
  };
  int rounds = 0;
  std::vector<Line> own;
  if (!split && !taken.empty()) own = SplitHeldLines(text);
  const std::vector<Line>& lines = split ? *split : own;
  while (!taken.empty()) {
    Edited applied = EditedText(text, taken);
    // The text is checked as its lines' origins are found, when there are
    // threads for both.
    std::future<std::vector<FindingAt>> checked;
    if (threads > 1)
      checked = std::async(std::launch::async, [&applied, tabWidth, threads] {
        return FindingsIn(applied.text, tabWidth, threads - threads / 2);
      });
    const std::vector<std::int64_t> origins = Origins(applied, lines, threads / 2);
    const std::vector<FindingAt> after = threads > 1 ? checked.get() : FindingsIn(applied.text, tabWidth);
    std::vector<int> expected = before;
    // The fixes taken come in line order, and a line's in rule order: the
    // keys are gone through once, unless a key comes out of order.
    for (std::size_t k = 0, at = 0; k < taken.size(); ++k) {
      const Key key{taken[k]->line, taken[k]->rule};
      if (k > 0 && key < Key{taken[k - 1]->line, taken[k - 1]->rule}) at = 0;
      while (at < keys.size() && keys[at] < key) ++at;
      if (at < keys.size() && keys[at] == key) --expected[at];
    }
    std::vector<std::int64_t> unexplained;
    for (const FindingAt& f : after) {
      const std::int64_t origin =
          f.line - 1 < static_cast<std::int64_t>(origins.size()) ? origins[f.line - 1] : f.line;
      int* left = countOf(expected, {origin, f.rule});
      if (left && *left > 0) --*left;
      else unexplained.push_back(origin);
    }
    if (unexplained.empty()) {
      FixedText out;
      out.text = std::move(applied.text);
      out.clashed = clashed;
      out.applied.reserve(taken.size());
      for (Fix* fix : taken) out.applied.push_back(std::move(*fix));  // each taken once
      return out;
    }
    // For each new finding, leave out the fix nearest to it, an unsafe one
    // within kNear lines first: what a fix changes reaches the lines around
    // it (the body below a keyword, an ELSE, a brace), which lie within
    // three. Each round checks the whole text again; after kManyRounds,
    // more than a script's fixes take, every fix near a new finding goes at
    // once, so that the rounds end soon.
    constexpr int kManyRounds = 32;
    constexpr std::int64_t kNear = 3;
    const bool manyRounds = ++rounds > kManyRounds;
    // The lines each fix touches, from its finding's line to its edits'.
    std::vector<FixSpan> spans;
    spans.reserve(taken.size());
    for (const Fix* fix : taken) {
      FixSpan span{fix->line, fix->line, fix->safe};
      for (const FixEdit& edit : fix->edits) {
        const auto it = std::upper_bound(lines.begin(), lines.end(), edit.offset,
                                         [](std::size_t o, const Line& l) { return o < l.start; });
        const auto at = static_cast<std::int64_t>(it - lines.begin());
        span.lo = std::min(span.lo, at);
        span.hi = std::max(span.hi, at);
      }
      spans.push_back(span);
    }
    const SpanTree tree(spans);
    std::vector<char> drop(taken.size(), 0);
    std::vector<std::size_t> close;
    for (const std::int64_t line : unexplained) {
      if (manyRounds) {
        close.clear();
        tree.Within(line, kNear, close);
        for (const std::size_t k : close) drop[k] = 1;
      }
      drop[tree.Nearest(line, kNear)] = 1;
    }
    std::vector<Fix*> kept;
    for (std::size_t k = 0; k < taken.size(); ++k)
      if (!drop[k]) kept.push_back(taken[k]);
    taken = std::move(kept);
  }
  return {std::string(text), {}, clashed};
}
