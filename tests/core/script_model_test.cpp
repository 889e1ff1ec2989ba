#include "script_model.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptModel, LabelsHotkeysAndHotstrings) {
  const struct {
    const char* statement;
    bool label;
  } kCases[] = {
      {"^j::", true},          {"~LButton & RButton::", true}, {"+a up::", true},  {"<^>!s::Send x", true},
      {"^::", true},           {".::", true},                   {"Esc::ExitApp", true},
      {":*:btw::by the way", true}, {"::btw::", true},          {"there:", true},
      // Continuations that hold "::", which no key spells.
      {". \"a::b\"", false},   {": \"a::b\"", false},           {", x::y", false},
      {"MsgBox, a::b", false}, {"Gui, Add, Text,, Name:", false}, {"x := 1", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsLabelLine(c.statement), c.label) << c.statement;
}

TEST(ScriptModel, StatementsThatOwnTheNext) {
  const struct {
    const char* statement;
    bool owns;
  } kCases[] = {
      {"if x = 5", true},        {"if (x)", true},          {"if(x)", true},          {"IfExist, a.txt", true},
      {"IfWinActive", true},     {"IfMsgBox, Yes", true},   {"else", true},           {"else if x", true},
      {"else Loop, 3", true},    {"Loop, Parse, s", true},  {"While x", true},        {"For k, v in o", true},
      {"try", true},             {"catch e", true},         {"finally", true},        {"else Sleep 1", false},
      {"try Sleep 1", false},    {"if (x) {", false},       {"else {", false},        {"Loop_x := 1", false},
      {"} else", true},          {"} else {", false},       {"}", false},
      {"Iffy := 1", false},      {"Sleep 1", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(OwnsNextStatement(c.statement), c.owns) << c.statement;
}

TEST(ScriptModel, LinesAndWhatTheScriptHolds) {
  const std::string text = "\xEF\xBB\xBF/*\nx = 1\n*/\nx = 2\n. y\n^j::\nz = 3\x1a\nAutoTrim, Off\n";
  const ScriptModel m = ReadScriptModel(text);
  ASSERT_EQ(m.lines.size(), 8u);
  EXPECT_EQ(m.checkedLines, 7u);  // to the line the Ctrl-Z cuts
  const LineKind kinds[] = {LineKind::CommentBlock, LineKind::CommentBlock, LineKind::CommentBlock,
                            LineKind::Statement,    LineKind::Statement,    LineKind::Label,
                            LineKind::PastCtrlZ,    LineKind::PastCtrlZ};
  for (std::size_t i = 0; i < m.lines.size(); ++i) EXPECT_EQ(m.model[i].kind, kinds[i]) << i;
  EXPECT_TRUE(m.model[3].joined && m.model[4].joined);
  EXPECT_FALSE(m.model[5].joined);
  EXPECT_TRUE(m.context.autoTrim);
  EXPECT_FALSE(m.context.include || m.context.stringCaseSense || CallsALibrary(text, m));
}

// The words are looked for 64 bytes at a time: a word across two blocks,
// at the text's end, or after a name byte of the block before is read as
// the whole word it is.
TEST(ScriptModel, WhatTheScriptHoldsWhereverItsWordsLie) {
  const std::string pad(60, ' '), names(63, 'x');
  const struct {
    std::string text;
    bool autoTrim, include, binaryData;
  } kCases[] = {
      {pad + "AutoTrim, Off\n", true, false, false},
      {pad + "autotrim", true, false, false},
      {names + "AutoTrim\n", false, false, false},          // one word of 71 bytes
      {"x\xE9" "AutoTrim\n", false, false, false},             // a byte above ASCII is a name byte
      {"AutoTrimmed := 1\n", false, false, false},
      {"\xEF\xBB\xBF#Include lib.ahk\n", false, true, false},  // the mark is no part of line 1
      {pad + "x := 1\n#IncludeAgain a.ahk", false, true, false},
      {"FileRead, v, *c " + pad + "a.bin\n", false, false, true},
      {"FileRead, v, a.bin\nx := \"*c\"\n", false, false, false},  // *c on another line
      {"FileRead, v, a.bin\r*c\n", false, false, false},
      {pad + "ClipboardAll", false, false, true},
  };
  for (const auto& c : kCases) {
    const ScriptContext context = ReadScriptModel(c.text).context;
    EXPECT_EQ(context.autoTrim, c.autoTrim) << c.text;
    EXPECT_EQ(context.include, c.include) << c.text;
    EXPECT_EQ(context.binaryData, c.binaryData) << c.text;
  }
}

}  // namespace

namespace {

TEST(ScriptModel, CallsOfALibrary) {
  const struct {
    const char* text;
    bool library;
  } kCases[] = {
      {"x := StrLen(a) + InStr(a, b)\nif (WinExist(\"A\"))\n", false},
      {"Lib_Go(1)\n", true},
      {"lib_go(1)\nLIB_GO(a) {\n}\n", false},  // names are the same in any case
      {"Go(1)\nGo(a)\n{\n}\n", false},         // the brace on the next line
      {"o.Go(1), p := new Thing(2), %f%(3)\n", false},
      {"class A {\n  Go() {\n  }\n}\nGo()\n", false},
      {"; Lib_Go(1) in a comment\n/*\nLib_Go(1)\n*/\nx := \"a\"\n", false},
      {"x := 1\n\x1aLib_Go()\n", true},  // v1 reads on past a Ctrl-Z
  };
  for (const auto& c : kCases) EXPECT_EQ(CallsALibrary(c.text, ReadScriptModel(c.text)), c.library) << c.text;
}

// A large script's model is read in pieces side by side, each as if the
// script started there: pieces of one line and up, so that a piece starts
// at every line of each case, read as the whole script is read at once.
TEST(ScriptModel, ReadInPiecesAsInOne) {
  const std::string kCases[] = {
      "/*\nx = 1\n\nif x\n*/\nif x\ny = 2\n",                       // a comment block
      "x := \"\n(\nif a\n, b\n)\nif y\nz = 1\n",                 // a continuation section
      "class A {\n  x = \"{\"\n  m() {\n  }\n}\nif x\n  y = 1\n", // a class, braces in quotes
      "class B\n{\n}\n",
      "x := 1\n\n; c\n. y\nand z\n",                               // joined across blank and comment lines
      "\n. y\nz := 1\n|| w\n",                                     // joined with no statement above
      "\xEF\xBB\xBF/*\nAutoTrim\n*/\nif x\n\x1a\nStringCaseSense, On\n",
      "x = 1\n\xEF\xBB\xBF" "AutoTrim\nFileRead, v, *c a\nTrim(a) {\n}\n",  // a mark past line 1 is name bytes
      "if x\r  y = 1\rtry\r\n/*\r*/\r\n#Include a.ahk\r\n^j::\r\nreturn",
      "a\n(\n(\n)\nb\n/*\n/*\n*/\nc\n",
  };
  const auto same = [](const ScriptModel& a, const ScriptModel& b) {
    if (a.lines.size() != b.lines.size() || a.checkedLines != b.checkedLines) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
      const ModelLine &x = a.model[i], &y = b.model[i];
      const HeldLine &l = a.lines[i], &n = b.lines[i];
      if (l.start != n.start || l.end != n.end || l.next != n.next || x.kind != y.kind || x.joined != y.joined ||
          x.ownsNext != y.ownsNext)
        return false;
    }
    const ScriptContext &c = a.context, &d = b.context;
    return c.autoTrim == d.autoTrim && c.stringCaseSense == d.stringCaseSense &&
           c.syntaxDirectives == d.syntaxDirectives && c.include == d.include && c.ownTrim == d.ownTrim &&
           c.binaryData == d.binaryData;
  };
  std::string large;
  for (const std::string& text : kCases) {
    const ScriptModel whole = ReadScriptModel(text);
    for (int threads = 2; threads <= 9; ++threads)
      for (const std::size_t linesAPiece : {1, 2, 3})
        EXPECT_TRUE(same(ReadScriptModel(text, threads, linesAPiece), whole))
            << text << " on " << threads << " threads, " << linesAPiece << " lines a piece";
    large += text + "\n";
  }
  // A large script's lines are split in pieces of megabytes, from line
  // starts: CR LF and lone CR line ends among them.
  while (large.size() < 3 * kModelBytesAPiece) large += large.substr(0, 1 << 20) + "\r\n";
  EXPECT_TRUE(same(ReadScriptModel(large, 5), ReadScriptModel(large)));
}

}  // namespace
