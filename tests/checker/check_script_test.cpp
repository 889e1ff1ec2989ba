#include "check_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Report = std::vector<std::string>;

Report CheckWith(std::string_view script, std::int32_t tabWidth, RuleSet rules, bool everyLine,
                 std::size_t bufferSize = kScriptBufferSize) {
  MemorySource source(script);
  ScriptReader reader(source, bufferSize);
  LineList report;
  report.lines = {"left from an earlier run"};
  const std::int64_t count = CheckScript(reader, report, tabWidth, rules, everyLine);
  EXPECT_EQ(count, static_cast<std::int64_t>(report.lines.size())) << script;
  return report.lines;
}

// The report, which the lines the reader passes over must not change.
Report Check(std::string_view script, std::int32_t tabWidth = 4, RuleSet rules = kAllRules) {
  const Report report = CheckWith(script, tabWidth, rules, false);
  EXPECT_EQ(CheckWith(script, tabWidth, rules, true), report) << script;
  return report;
}

// The rule texts, written out once more so that a typo in the code shows.
std::string R1(const std::string& keyword) {
  // The keyword is passed in capitals, since the report writes it so whatever the script's case:
  // "while (a)" is reported as "WHILE".
  return ": \"" + keyword + "\" with at least 2 lines with same indent without \"{}\"   ==> ";
}
// Each text ends in the arrow and one space, so a case appends just the snippet.
const std::string R2 = ": \"=\" usage as assignment   ==> ";
const std::string R3 = ": \"IF\" should be followed by \"(\"   ==> ";
const std::string R4 = ": \"LOOP\" shoud be followed by  \"%\", \"{\" or digit   ==> ";
const std::string R5 = ": \"ELSE IF\" should be followed by \"(\"   ==> ";
const std::string R6 = ": \"IF\" with command in the same line or it's missing a global \"(\"   ==> ";

struct Case {
  const char* name;
  std::string script;
  // In report order: by line, and within a line by rule number, so "if = 5" gives R2 before R3.
  Report expected;
  // Last and defaulted, so that only cases about tabs name it.
  std::int32_t tabWidth = 4;
};

TEST(CheckScript, ReportsExactlyTheFindingsOfEachScript) {
  const Case cases[] = {
      {"empty script", "", {}},
      {"blank and comment lines only", "\n  \t\n; c\n   ; x\n", {}},
      {"blank and comment lines count", "\n; comment\nx = 5\n", {"Line 3" + R2 + "x = 5"}},

      // Rule 1: the unbraced-block watch.
      {"body runs over two lines", "if (a)\n    x := 1\n    y := 2\n",
       {"Line 3" + R1("IF") + "y := 2"}},
      {"second line not indented", "if (a)\n    x := 1\ny := 2\n", {}},
      {"brace at the keyword line", "if (a) {\n    x := 1\n    y := 2\n", {}},
      {"brace on a line of its own", "if (a)\n{\n    x := 1\n    y := 2\n", {}},
      {"tab and four spaces are as wide", "while (a)\n\tx := 1\n    y := 2\n",
       {"Line 3" + R1("WHILE") + "y := 2"}},
      {"tab of two columns", "while (a)\n\tx := 1\n    y := 2\n", {}, 2},
      {"tab of eight columns", "while (a)\n\tx := 1\n        y := 2\n",
       {"Line 3" + R1("WHILE") + "y := 2"}, 8},
      {"tab of no columns", "while (a)\n\tx := 1\ny := 2\n",
       {"Line 3" + R1("WHILE") + "y := 2"}, 0},
      {"one-line if still arms the watch", "if (x) MsgBox, a\nb := 1\nc := 2\n",
       {"Line 1" + R6 + "if (x) MsgBox, a", "Line 3" + R1("IF") + "c := 2"}},
      {"nested unbraced blocks",
       "if (a)\n    if (b)\n        x := 1\n    else\n        y := 2\nz := 3\n", {}},
      {"keyword alone arms the watch", "if\nx := 1\ny := 2\n", {"Line 3" + R1("IF") + "y := 2"}},
      {"loop alone arms the watch", "Loop\nx := 1\ny := 2\n",
       {"Line 3" + R1("LOOP") + "y := 2"}},
      {"for block", "for k, v in arr\n    a := 1\n    b := 2\n",
       {"Line 3" + R1("FOR") + "b := 2"}},
      {"blank and comment lines leave the watch",
       "if (a)\n\n; c\n    x := 1\n\n    y := 2\n", {"Line 6" + R1("IF") + "y := 2"}},
      {"else is taken as a body line", "if (a)\n    x := 1\nelse\n    y := 2\n    z := 3\n",
       {"Line 5" + R1("ELSE") + "z := 3"}},
      {"indent compared before the brace", "if (a)\n    x := 1\n    {\n",
       {"Line 3" + R1("IF") + "{"}},
      {"braced keyword line as second body line", "if (a)\n    x := 1\n    if (b) {\nc := 1\nd := 2\n",
       {"Line 3" + R1("IF") + "if (b) {"}},

      // Rule 2.
      {"assignments with =", "x = 5\nmax = 3\nx == 5\nx := 5\nGui, Add\nLoop2 = 3\n",
       {"Line 1" + R2 + "x = 5", "Line 2" + R2 + "max = 3", "Line 3" + R2 + "x == 5",
        "Line 6" + R2 + "Loop2 = 3"}},
      {"comment cut from the snippet", "x = 5 ; note", {"Line 1" + R2 + "x = 5"}},
      {"snippet trimmed at the start", "  \tx = 5\n", {"Line 1" + R2 + "x = 5"}},
      {"byte-order mark belongs to line 1", "\xef\xbb\xbfx = 5\nx = 5\n",
       {"Line 2" + R2 + "x = 5"}},

      // Rules 3 and 6.
      {"if without parentheses", "if x = 5\nif x is integer\nif x in 1,2\nIf WinExist(a)\n",
       {"Line 1" + R3 + "if x = 5", "Line 3" + R3 + "if x in 1,2",
        "Line 4" + R3 + "If WinExist(a)"}},
      {"balanced conditions", "if (x = 5)\nif(x)\nif (a) {\nif ((a) and (b))\nif (a)  ; c\nif (a\n",
       {}},
      {"command after the condition", "if (a) and (b)\nif(a)MsgBox\niF (a) Return\n",
       {"Line 1" + R6 + "if (a) and (b)", "Line 2" + R6 + "if(a)MsgBox",
        "Line 3" + R6 + "iF (a) Return"}},
      // The parentheses are counted 16 bytes at a time: across those
      // steps, and never past the statement, in its comment.
      {"parentheses far along the line",
       "if (" + std::string(11, 'a') + ") x\nif (" + std::string(12, 'a') + ")x\nif (" + std::string(40, 'a') +
           ") {\nif (" + std::string(17, '(') + "a" + std::string(17, ')') + ") y\nif (" + std::string(11, 'a') +
           " ;) x\nif (a) ;" + std::string(20, ')') + " x\n",
       {"Line 1" + R6 + "if (" + std::string(11, 'a') + ") x", "Line 2" + R6 + "if (" + std::string(12, 'a') + ")x",
        "Line 4" + R6 + "if (" + std::string(17, '(') + "a" + std::string(17, ')') + ") y"}},
      {"rules 2 and 3 on one line", "if = 5\n", {"Line 1" + R2 + "if = 5", "Line 1" + R3 + "if = 5"}},
      {"whole words only", "IfWinExist, x\nIfx = 1\nElsewhere\n", {"Line 2" + R2 + "Ifx = 1"}},

      // Rule 4.
      {"loop followers", "Loop 5\nLoop %n%\nLoop {\nLoop, 5\nLOOP Files, x\nLoop = 5\n",
       {"Line 4" + R4 + "Loop, 5", "Line 5" + R4 + "LOOP Files, x",
        "Line 6" + R2 + "Loop = 5", "Line 6" + R4 + "Loop = 5"}},

      // Rule 5.
      {"else if forms", "else if x\nelse if(x)\nelse if\n",
       {"Line 1" + R5 + "else if x", "Line 3" + R1("ELSE") + "else if"}},
      {"else with a statement", "else x := 1\n", {}},
      {"braces around else", "} else {\n} else if x\n", {}},

      // Line ends and the end of the text.
      {"every kind of line end", "a = 1\r\nb = 2\rc = 3\n\rd = 4\x1a" "e = 5\n",
       {"Line 1" + R2 + "a = 1", "Line 2" + R2 + "b = 2", "Line 3" + R2 + "c = 3",
        "Line 5" + R2 + "d = 4"}},
      {"no line break at the end", "x = 1\ny = 2", {"Line 1" + R2 + "x = 1", "Line 2" + R2 + "y = 2"}},
      {"control bytes are not blanks", "\x01x = 5\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.script, c.tabWidth), c.expected) << c.name;
}

// Where a line's indentation, first word and the blanks after it fit in a
// few bytes, they are read in one look, which also sees the bytes past the
// line's end: the findings are those of the same line indented too far for
// that look, whatever follows it.
TEST(CheckScript, ALineReadsTheSameWhereverItsStartLies) {
  const std::string words[] = {"",        "x",        "if",       "If",       "LOOP",
                               "else",    "for",      "while",    "abcdefg",  "abcdefgh",
                               "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq"};
  const std::string gaps[] = {"", " ", "\t", " \t ", std::string(15, ' ')};
  const std::string rests[] = {"", "=", "= 1", "(x)", "x", "%y", "{", "if x", ":= 2", "is integer", ";c", "= 1 ;c"};
  const std::string indents[] = {"", " ", "\t", "  \t", std::string(13, ' '), std::string(15, ' ')};
  const std::string nexts[] = {"", std::string(40, 'a')};
  for (const std::string& word : words)
    for (const std::string& gap : gaps)
      for (const std::string& rest : rests) {
        const std::string body = word + gap + rest;
        const Report far = Check(std::string(17, ' ') + body + "\n");
        for (const std::string& indent : indents)
          for (const std::string& next : nexts)
            EXPECT_EQ(Check(indent + body + "\n" + next), far) << "[" << indent + body << "]";
      }
}

// The comment lines a check hands over that may hold an ignore comment:
// a ';' that the mark's first letter follows past blanks.
class MarkedComments : public LineList {
 public:
  MarkedComments() { wantsCommentLines = true; }
  void CommentLine(std::int64_t lineNo, std::string_view line, const LineGap&) override {
    std::size_t at = line.find(';') + 1;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && (line[at] | 0x20) == 'a') lines.push_back(std::to_string(lineNo) + " " + std::string(line));
  }
};

// The reader passes over lines that hold nothing the rules read, by the
// bits of each 64 bytes: every byte in every place that a rule reads, next
// to a line end of each kind, with buffers that cut the lines anywhere.
TEST(CheckScript, LinesPassedOverHoldNothingForTheRules) {
  const std::string shapes[] = {"@if x", "i@ x", "@f x", "@= 1", "x@= 1", "x @1", " @ = 1",
                                "x ;@hk", ";@ahk", "x;;@", "@", "if x\n@y = 1\n    z = 1"};
  std::string lines;
  for (int b = 0; b < 256; ++b) {
    for (const std::string& shape : shapes) {
      std::string line = shape;
      line.replace(line.find('@'), 1, 1, static_cast<char>(b));
      if (b == 0x1a) continue;  // Ctrl-Z ends the text: the last case has it
      lines += line + (b % 3 == 0 ? "\n" : b % 3 == 1 ? "\r\n" : "\r");
    }
  }
  lines += "x = 1\x1a" "y = 2\n";
  for (const std::string& script : {lines, "  if x\n" + lines, "\r\n" + lines}) {
    const Report every = CheckWith(script, 4, kAllRules, true);
    ASSERT_GT(every.size(), 500u);
    MarkedComments everyComment;
    {
      MemorySource source(script);
      ScriptReader reader(source);
      CheckScript(reader, everyComment, 4, kAllRules, true);
    }
    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                   std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{200},
                                   kScriptBufferSize})
      for (const std::size_t width : {32, 64}) {
        MemorySource source(script);
        ScriptReader reader(source, size);
        reader.LimitMarkWidth(width);
        MarkedComments comment;
        CheckScript(reader, comment, 4, kAllRules, false);
        EXPECT_EQ(comment.lines, everyComment.lines) << size << " " << width;
        MemorySource again(script);
        ScriptReader second(again, size);
        second.LimitMarkWidth(width);
        LineList report;
        CheckScript(second, report, 4, kAllRules, false);
        EXPECT_EQ(report.lines, every) << size << " " << width;
      }
  }
}

TEST(CheckScript, QuotesAtMost200BytesOfALongLine) {
  // 304 bytes in all, so the snippet keeps "x = " and 196 of the letters.
  const std::string line = "x = " + std::string(300, 'a');
  EXPECT_EQ(Check(line), Report{"Line 1" + R2 + line.substr(0, 200)});

  // A long first word does not hide what follows it.
  const std::string word(1000, 'w');
  // The "=" stands past byte 1000, outside the snippet, yet is still found: the cut applies to
  // what is quoted, not to what is checked.
  EXPECT_EQ(Check(word + " = 1"), Report{"Line 1" + R2 + word.substr(0, 200)});
}

// Records whether the snippet was cut inside a UTF-8 character.
class CutFlags : public ReportSink {
 public:
  void Clear() override {}
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding& f) override { flags.push_back(f.snippetCutInCharacter); }
  std::vector<bool> flags;
};

TEST(CheckScript, TellsWhenTheSnippetCutSplitsACharacter) {
  const std::string e = "\xc3\xa9";
  // With 195 letters, 199 bytes precede the first two-byte character, so the cut at 200 splits it.
  // With 194, that character fills bytes 199 and 200 and the cut falls between characters; the
  // third line is exactly 200 bytes long.
  const std::string script = "x = " + std::string(195, 'a') + e + e + "\n" +  // cut inside
                             "x = " + std::string(194, 'a') + e + e + "\n" +  // cut after
                             "x = " + std::string(194, 'a') + e + "\n";       // not cut
  MemorySource source(script);
  ScriptReader reader(source);
  CutFlags sink;
  CheckScript(reader, sink, 4);
  EXPECT_EQ(sink.flags, (std::vector<bool>{true, false, false}));
}

TEST(CheckScript, DisabledRulesAreNeitherReportedNorCounted) {
  // Rule n is bit n - 1 of the set, so 1u is rule 1 and 1u << 1 is rule 2.
  constexpr RuleSet noRule1 = kAllRules & ~1u;
  EXPECT_EQ(Check("if (x) MsgBox, a\nb := 1\nc := 2\n", 4, noRule1),
            Report{"Line 1" + R6 + "if (x) MsgBox, a"});
  // The watch runs on: a body line is still taken and no other rule moves.
  EXPECT_EQ(Check("if (a)\n    x = 1\n    y = 2\n", 4, 1u << 1),
            Report({"Line 2" + R2 + "x = 1", "Line 3" + R2 + "y = 2"}));
  // This line breaks rules 2 and 4 at once; taking out rule 2 must leave the other finding as it
  // was.
  EXPECT_EQ(Check("Loop = 5\n", 4, kAllRules & ~2u), Report{"Line 1" + R4 + "Loop = 5"});
}

// A sink that has enough ends the check: the findings of its line so far,
// and nothing read after it.
TEST(CheckScript, EndsWhenTheSinkHasEnough) {
  class FirstOnly : public LineList {
   public:
    void AddLine(const std::string& line) override {
      LineList::AddLine(line);
      // Set only after the line is stored, so the finding that ends the check is itself kept.
      enough = true;
    }
  } report;
  // The second line would break rule 3, so a count of 1 shows that it was not checked.
  const std::string script = "x = 1\nif x = 2\n" + std::string(1 << 20, 'a');
  MemorySource source(script);
  ScriptReader reader(source);
  EXPECT_EQ(CheckScript(reader, report, 4, kAllRules), 1);
  EXPECT_EQ(report.lines, Report{"Line 1" + R2 + "x = 1"});
  // Text must be left over: a checker that read on and merely dropped later findings would fail
  // here.
  EXPECT_FALSE(reader.AtEnd());
}

}  // namespace
