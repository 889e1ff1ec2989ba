#include "check_script.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "line_scan.h"

namespace {

static_assert(std::endian::native == std::endian::little, "keys pack bytes from the low end");

// A word of up to 7 bytes upper-cased and packed into an integer with its
// length; 0 for longer words. Comparing keys compares words without regard
// to case: words are runs of letters, digits, '_' and '%', and clearing bit
// 5 makes a letter upper-case and any other of these bytes no letter.
constexpr std::uint64_t KeyOf(std::string_view word, std::uint64_t bytes) {
  if (word.size() > 7) return 0;
  const std::uint64_t used = (std::uint64_t{1} << (8 * word.size())) - 1;
  return (bytes & used & 0xDFDFDFDFDFDFDFDFull) | (std::uint64_t{word.size()} << 56);
}
constexpr std::uint64_t KeyOf(std::string_view keyword) {
  std::uint64_t bytes = 0;
  for (std::size_t i = keyword.size(); i-- > 0;) bytes = bytes << 8 | static_cast<unsigned char>(keyword[i]);
  return KeyOf(keyword, bytes);
}
// For a word of a line ReadLine gave: 8 bytes from its start are readable.
std::uint64_t KeyOfWord(std::string_view word) {
  if (word.empty()) return KeyOf(std::string_view());
  std::uint64_t bytes;
  std::memcpy(&bytes, word.data(), sizeof bytes);
  return KeyOf(word, bytes);
}

// The first words the rules read a line by. A line that starts with none
// of them, and in which no '=' follows its first word, has no finding and
// leaves the watch for blocks as it was: the reader passes over such lines
// (LineLookout), so a rule keys on a first word only through FirstWordKey,
// which makes the key of no other word.
constexpr std::string_view kFirstWords[] = {"IF", "ELSE", "FOR", "LOOP", "WHILE"};
constexpr std::uint64_t FirstWordKey(std::string_view word) {
  for (const std::string_view w : kFirstWords)
    if (w == word) return KeyOf(word);
  throw "a first word that the rules read must be in kFirstWords";
}
constexpr std::uint64_t kIf = FirstWordKey("IF"), kElse = FirstWordKey("ELSE"),
                        kFor = FirstWordKey("FOR"), kLoop = FirstWordKey("LOOP"),
                        kWhile = FirstWordKey("WHILE");
constexpr std::uint64_t kIs = KeyOf("IS");  // a second word only

// The letters that start the first words, and their second letters.
struct Letters {
  char bytes[8] = {};
  std::size_t size = 0;
  constexpr std::string_view View() const { return {bytes, size}; }
};
constexpr Letters LettersAt(std::size_t at) {
  Letters letters;
  for (const std::string_view w : kFirstWords)
    if (letters.View().find(w[at]) == std::string_view::npos) letters.bytes[letters.size++] = w[at];
  return letters;
}
constexpr Letters kFirstLetters = LettersAt(0), kSecondLetters = LettersAt(1);
// What the check reads a line for: its first word's first two letters, a
// '=' after the first word (rule 2), and the ignore comments' mark.
constexpr LineLookout kLookout{kFirstLetters.View(), kSecondLetters.View(), '=', kCommentMarkFirst};
constexpr bool LettersOnly(std::string_view letters) {
  for (const char c : letters)
    if (c < 'A' || c > 'Z') return false;
  return true;
}
static_assert(LettersOnly(kLookout.first) && LettersOnly(kLookout.second) &&
                  LettersOnly({&kLookout.commentFirst, 1}),
              "the reader looks letters up in either case");

// The first letters of the block keywords, as bits from 'A' on: most lines
// start with none of them, and are told so by one test.
constexpr std::uint32_t kOpenerLetters = 1u << ('E' - 'A') | 1u << ('F' - 'A') | 1u << ('I' - 'A') |
                                         1u << ('L' - 'A') | 1u << ('W' - 'A');

// The block keyword a line's first word is, or empty.
std::string_view BlockOpener(std::uint64_t key) {
  const unsigned first = static_cast<unsigned char>(key) - 'A';
  if (first > 'Z' - 'A' || !(kOpenerLetters >> first & 1)) return {};
  if (key == kIf) return "IF";
  if (key == kElse) return "ELSE";
  if (key == kFor) return "FOR";
  if (key == kLoop) return "LOOP";
  if (key == kWhile) return "WHILE";
  return {};
}

// A line that starts with one of these is not taken as the body of a block.
bool IsBodyBreaker(std::uint64_t key) {
  return (key == kIf) | (key == kFor) | (key == kLoop) | (key == kWhile);
}

char CharAt(std::string_view line, Cursor pos) { return line[pos - 1]; }

// What the rules read of a line: where its first word starts, the word, and
// the first byte after the blanks that follow it.
struct LineStart {
  std::string_view line;     // normalised and not blank; the head of a line with a LineTail
  std::int64_t indentCount;  // the blanks before the first word
  char firstChar;
  std::uint64_t firstWord;   // its key
  Cursor follower;           // 0 when the line ends with the first word and its blanks
  char last;                 // the statement's last byte
  const LineTail* tail;      // what was counted of the statement past `line`, if it was not held
};

#if AHK_SSE2
// ParseStart for a line whose indentation, first word and the blanks after
// it lie in its first 16 bytes, as most lines' do: one look at those bytes
// tells them all. False, with `s` as it was, for any other line.
bool ParseStartIn16(std::string_view line, LineStart& s) {
  const unsigned blanks = Members16(line.data(), BlankChars);
  const unsigned others = ~blanks & 0xFFFFu;
  if (others == 0) return false;
  const auto size = line.size();
  const auto indent = static_cast<std::size_t>(std::countr_zero(others));
  if (indent >= size) return false;
  const unsigned notIdent = ~Members16(line.data(), IdentChars) & 0xFFFFu;
  if ((notIdent >> indent) == 0) return false;
  const std::size_t wordEnd = indent + static_cast<std::size_t>(std::countr_zero(notIdent >> indent));
  s.indentCount = static_cast<std::int64_t>(indent);
  s.firstChar = line[indent];
  if (wordEnd >= size) {
    // The word reaches the line's end, which no blank follows.
    s.firstWord = KeyOfWord(line.substr(indent, std::min(size - indent, kMaxRunAtEnd)));
    return true;
  }
  const unsigned after = others >> wordEnd;
  if (after == 0) return false;
  const std::size_t follower = wordEnd + static_cast<std::size_t>(std::countr_zero(after));
  s.firstWord = KeyOfWord(line.substr(indent, wordEnd - indent));
  s.follower = follower < size ? static_cast<Cursor>(follower + 1) : 0;
  return true;
}
#endif

LineStart ParseStart(std::string_view line, const LineTail* tail) {
  LineStart s{line, 0, 0, 0, 0, tail ? tail->last : line.back(), tail};
#if AHK_SSE2
  if (ParseStartIn16(line, s)) return s;
#endif
  Cursor cursor = 1;
  TakeBlanks(cursor, line);
  if (cursor == 0) return s;
  s.indentCount = cursor - 1;
  s.firstChar = CharAt(line, cursor);
  s.firstWord = KeyOfWord(TakeIdent(cursor, line));
  TakeBlanks(cursor, line);
  s.follower = cursor;
  return s;
}

// Rule 1's watch over consecutive lines: after a block's keyword line
// without its brace, the next line is the body, and a line after that at
// the body's indentation seems to belong to it.
class BlockWatch {
 public:
  BlockWatch() = default;
  explicit BlockWatch(const CheckState& state)
      : keyword_(state.keyword), bodyPending_(state.bodyPending), bodyIndent_(state.bodyIndent) {}
  void Save(CheckState& state) const {
    state.keyword = keyword_, state.bodyPending = bodyPending_, state.bodyIndent = bodyIndent_;
  }

  // Whether a line that starts with no block keyword leaves the watch as it
  // is.
  bool Idle() const { return keyword_.empty() && !bodyPending_; }

  // The keyword of the block whose body `s` seems to run on in, or empty.
  std::string_view Step(const LineStart& s, std::int32_t tabWidth) {
    std::string_view found;
    if (bodyPending_) {
      if (IndentWidth(s.line, s.indentCount, tabWidth) == bodyIndent_) found = keyword_;
      bodyPending_ = false;
      keyword_ = {};
    } else if (!keyword_.empty()) {
      if (!IsBodyBreaker(s.firstWord) && s.firstChar != '{') {
        bodyPending_ = true;
        bodyIndent_ = IndentWidth(s.line, s.indentCount, tabWidth);
      } else {
        keyword_ = {};
      }
    }
    if (keyword_.empty() && s.last != '{') keyword_ = BlockOpener(s.firstWord);
    return found;
  }

 private:
  std::string_view keyword_;  // always one of BlockOpener's words when set
  bool bodyPending_ = false;
  std::int64_t bodyIndent_ = 0;
};

// Rule 2: a first word followed by "=".
bool EqualsAssignment(const LineStart& s) {
  return s.follower != 0 && CharAt(s.line, s.follower) == '=';
}

// Rule 3: IF without "(", but for IF var IS type.
bool IfWithoutParentheses(const LineStart& s) {
  if (s.firstWord != kIf || s.follower == 0 || CharAt(s.line, s.follower) == '(') return false;
  Cursor c = s.follower;
  TakeIdent(c, s.line);
  TakeBlanks(c, s.line);
  return KeyOfWord(TakeIdent(c, s.line)) != kIs;
}

// Rule 4: LOOP followed by something other than a digit, "%" or "{".
bool LoopFollower(const LineStart& s) {
  return s.firstWord == kLoop && s.follower != 0 && !IsCharAt(s.follower, s.line, LoopFollowers);
}

// Rule 5: ELSE IF without "(".
bool ElseIfWithoutParentheses(const LineStart& s) {
  if (s.firstWord != kElse || s.follower == 0) return false;
  Cursor c = s.follower;
  const std::uint64_t nextWord = KeyOfWord(TakeIdent(c, s.line));
  TakeBlanks(c, s.line);
  return c != 0 && nextWord == kIf && CharAt(s.line, c) != '(';
}

// Rule 6: something after the IF's parentheses that is not "{". The
// follower is taken as the opening parenthesis whatever it is.
bool IfWithCommand(const LineStart& s) {
  if (s.firstWord != kIf || s.follower == 0) return false;
  std::int64_t depth = 1;
  const auto len = static_cast<Cursor>(s.line.size());
  Cursor cursor = s.follower + 1;
#if AHK_SSE2
  // The parentheses 16 bytes at a time: the line's padding makes the last
  // load readable, and only its bytes count.
  for (std::size_t at = static_cast<std::size_t>(cursor - 1); at < s.line.size(); at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.line.data() + at));
    const unsigned opens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('('))));
    const unsigned closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(')'))));
    const std::size_t left = s.line.size() - at;
    unsigned both = (opens | closes) & (left >= 16 ? 0xFFFFu : (1u << left) - 1);
    for (; both != 0 && depth > 0; both &= both - 1) {
      const unsigned bit = both & (0u - both);
      depth += (opens & bit) ? 1 : -1;
      if (depth == 0) cursor = static_cast<Cursor>(at + static_cast<std::size_t>(std::countr_zero(bit))) + 2;
    }
    if (depth == 0) break;
  }
  if (depth > 0) cursor = len + 1;
#else
  while (cursor <= len && depth > 0) {
    const char c = CharAt(s.line, cursor);
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    ++cursor;
  }
#endif
  if (s.tail) {
    // Past the head, the reader's count of the rest tells.
    if (depth > 0) return static_cast<std::size_t>(depth) < s.tail->closes.size() && s.tail->closes[depth];
    TakeBlanks(cursor, s.line);
    return cursor != 0 ? CharAt(s.line, cursor) != '{' : s.tail->closes[0] != 0;
  }
  TakeBlanks(cursor, s.line);
  return cursor != 0 && CharAt(s.line, cursor) != '{';
}

}  // namespace

namespace {

std::int64_t Check(ScriptReader& script, ReportSink& report, std::int32_t tabWidth, RuleSet rules, bool everyLine,
                   CheckState& state) {
  report.Clear();
  std::int64_t lineNo = state.lines;
  std::int64_t count = 0;
  BlockWatch blocks(state);
  bool enough = false;
  // Without the marks, every line is read.
  everyLine = everyLine || !script.LookOut(kLookout);

  std::string_view raw;
  while (!enough) {
    // Most lines have nothing for the rules, and are only counted.
    if (!everyLine && blocks.Idle()) lineNo += script.SkipQuietLines(report.wantsCommentLines);
    if (!script.NextLine(raw)) break;
    ++lineNo;
    // A statement too long to hold: its head, the rest counted.
    const LineTail* tail = script.Tail();
    if (report.wantsCommentLines && script.Semicolon() != std::string_view::npos)
      report.CommentLine(lineNo, raw, script.CommentGap());
    const std::string_view line = tail ? raw.substr(0, tail->head) : NormaliseLineAt(raw, script.Semicolon());
    if (line.empty()) continue;

    auto reportRule = [&](int rule, std::string_view keyword = {}) {
      if (!HasRule(rules, rule)) return;
      const std::string_view snippet = SnippetOf(line);
      const std::size_t after = snippet.data() + snippet.size() - line.data();
      const bool cutInCharacter =
          after < line.size() && (static_cast<unsigned char>(line[after]) & 0xC0) == 0x80;
      Finding finding{lineNo, rule, keyword, snippet, cutInCharacter, line};
      finding.gap = StatementGap(tail);
      report.AddFinding(finding);
      ++count;
      enough = report.enough;
    };

    // A normalised line ends in a byte above 32, so it is never all blanks.
    const LineStart start = ParseStart(line, tail);
    // In the order of the report: a new rule goes at the end.
    if (const std::string_view keyword = blocks.Step(start, tabWidth); !keyword.empty())
      reportRule(kUnbracedBlock, keyword);
    if (EqualsAssignment(start)) reportRule(kEqualsAssignment);
    if (IfWithoutParentheses(start)) reportRule(kIfWithoutParentheses);
    if (LoopFollower(start)) reportRule(kLoopFollower);
    if (ElseIfWithoutParentheses(start)) reportRule(kElseIfWithoutParentheses);
    if (IfWithCommand(start)) reportRule(kIfWithCommand);
  }
  state.lines = lineNo;
  blocks.Save(state);
  return count;
}

}  // namespace

std::int64_t CheckScript(ScriptReader& script, ReportSink& report, std::int32_t tabWidth, RuleSet rules,
                         bool everyLine) {
  CheckState state;
  return Check(script, report, tabWidth, rules, everyLine, state);
}

std::int64_t CheckScriptFrom(ScriptReader& script, ReportSink& report, std::int32_t tabWidth, RuleSet rules,
                             CheckState& state) {
  return Check(script, report, tabWidth, rules, false, state);
}
