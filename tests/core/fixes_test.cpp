#include "fixes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every fix the text's findings have (the safe ones, or all), applied.
FixedText FixAll(const std::string& text, bool unsafe) {
  std::vector<Fix> fixes = FixesFor(text, FindingsIn(text, 4), 4);
  if (!unsafe) std::erase_if(fixes, [](const Fix& f) { return !f.safe; });
  return ApplyFixes(text, fixes, 4);
}
std::string Fixed(const std::string& text, bool unsafe) { return FixAll(text, unsafe).text; }

struct Case {
  const char* name;
  std::string before;
  std::string safe;    // after the safe fixes
  std::string unsafe;  // after all of them; the same as `safe` when empty
};

// Each case: what the safe fixes make, what all of them make, and that no
// fixed text checks with a finding the original did not have.
const Case kCases[] = {
    // Rule 4: the comma after LOOP goes.
    {"LoopComma", "Loop, 3\n  x()\n", "Loop 3\n  x()\n", ""},
    {"LoopCommaVariable", "Loop,%n%\n", "Loop %n%\n", ""},
    {"LoopCommaExpression", "Loop , % n + 1\n", "Loop % n + 1\n", ""},
    {"LoopParseHasNoFix", "Loop, Parse, s, `,\n", "Loop, Parse, s, `,\n", ""},

    // Rule 2: the same string as an expression.
    {"Assignment", "x = abc\n", "x := \"abc\"\n", ""},
    {"AssignmentBlanksAtTheEndsGo", "x =   two  words  \t\n", "x := \"two  words\"  \t\n", ""},
    {"AssignmentQuotesDoubled", "x = say \"hi\"\n", "x := \"say \"\"hi\"\"\"\n", ""},
    {"AssignmentEmpty", "x =\n", "x := \"\"\n", ""},
    {"AssignmentNumberStaysText", "Color2 = 450\n", "Color2 := \"450\"\n", ""},
    {"AssignmentEscapesKept", "x = a`tb`, c`%d``\n", "x := \"a`tb`, c`%d``\"\n", ""},
    {"AssignmentCommentKept", "x = a ; the note = 5\n", "x := \"a\" ; the note = 5\n", ""},
    {"AssignmentSemicolonInTheValue", "x = a;b\n", "x = a;b\n", ""},
    {"AssignmentLoneReference", "x = %y%\n", "x := Trim(y)\n", ""},
    {"AssignmentReferenceWithAutoTrim", "AutoTrim, Off\nx = %y%\n", "AutoTrim, Off\nx = %y%\n",
     "AutoTrim, Off\nx := y\n"},
    {"AssignmentReferenceWithATrimOfItsOwn", "x = %y%\nTrim(s) {\n  return s\n}\n",
     "x = %y%\nTrim(s) {\n  return s\n}\n", "x := y\nTrim(s) {\n  return s\n}\n"},
    {"AssignmentReferencesInText", "x = Hello %name%!\n", "x = Hello %name%!\n",
     "x := \"Hello \" . name . \"!\"\n"},
    {"AssignmentDynamicName", "array%i% = 5\n", "array%i% = 5\n", ""},
    {"AssignmentUnpairedPercent", "x = 50%\n", "x = 50%\n", ""},
    {"AssignmentUnlistedEscape", "x = a`qb\n", "x = a`qb\n", ""},
    {"AssignmentEscapedTabAtAnEnd", "x = `tb\n", "x = `tb\n", ""},
    {"AssignmentContinuationSection", "x =\n(\ny = 1\n)\n", "x =\n(\ny = 1\n)\n", ""},
    {"AssignmentJoinedLine", "x = abc\n. def\n", "x = abc\n. def\n", ""},
    {"AssignmentBeforeAHotkey", "x = 1\n^j::\n:*:btw::by the way\n", "x := \"1\"\n^j::\n:*:btw::by the way\n", ""},
    {"AssignmentInAClass", "class A\n{\n  x = 1\n  f() {\n    y = \"}\"\n  }\n}\nz = 2\n",
     "class A\n{\n  x = 1\n  f() {\n    y = \"}\"\n  }\n}\nz := \"2\"\n", ""},
    {"AssignmentCommentBlock", "/*\nx = 5\n*/\ny = 6\n", "/*\nx = 5\n*/\ny := \"6\"\n", ""},
    {"AssignmentDoubleEquals", "x == 5\n", "x == 5\n", ""},

    // Rules 3 and 5: the comparison as an expression.
    {"IfNumber", "if x = 5\n  y()\n", "if (x = 5)\n  y()\n", ""},
    {"IfNegativeFraction", "if x >= -1.5\n", "if (x >= -1.5)\n", ""},
    {"IfText", "if x <> abc\n", "if (x <> \"abc\")\n", ""},
    {"IfComma", "else if MyVar <> ,\n", "else if (MyVar <> \",\")\n", ""},
    {"IfEmpty", "if x =\n", "if (x = \"\")\n", ""},
    {"ElseIf", "if (a)\n  Sleep 1\nelse if x != done\n  Sleep 2\n", "if (a)\n  Sleep 1\nelse if (x != \"done\")\n  Sleep 2\n",
     ""},
    {"IfBraceIsPartOfTheValue", "if x = 5 {\n}\n", "if x = 5 {\n}\n", "if (x = 5) {\n}\n"},
    {"IfValueLooksLikeACondition", "if x = 1 and y = 2\n", "if x = 1 and y = 2\n", ""},
    {"IfBetweenHasNoFix", "if x between 1 and 5\n", "if x between 1 and 5\n", ""},
    {"IfInHasNoFix", "if x in a,b\n", "if x in a,b\n", ""},
    // It matches no legacy form: v1 reads it as an expression already.
    {"IfVariable", "if done\n  a()\nelse if ready {\n}\n", "if (done)\n  a()\nelse if (ready) {\n}\n", ""},
    {"IfReferenceHasNoFix", "if x = %y%\n", "if x = %y%\n", ""},
    {"IfLeadingZeroHasNoFix", "if x = 007\n", "if x = 007\n", ""},
    {"IfHexHasNoFix", "if x = 0x1F\n", "if x = 0x1F\n", ""},
    {"IfNot", "if !x\n", "if (!x)\n", ""},
    {"IfNotWord", "if not WinExist(\"a\") {\n", "if (not WinExist(\"a\")) {\n", ""},
    {"IfCall", "if InStr(a, \"(\")\n", "if (InStr(a, \"(\"))\n", ""},
    {"IfCallTopComma", "if f(a), b\n", "if f(a), b\n", ""},
    // The brace of the one true brace style, with or without a blank
    // before it, stays outside the parentheses.
    {"IfNotBraceWithoutBlank", "if !x{\n}\n", "if (!x){\n}\n", ""},
    {"IfCallBraceWithoutBlank", "if InStr(a, b){\n}\n", "if (InStr(a, b)){\n}\n", ""},
    {"IfVariableBraceWithoutBlank", "if ready{\n}\n", "if (ready){\n}\n", ""},
    {"IfPartsBraceWithoutBlank", "if (a) || (b){\n}\n", "if ((a) || (b)){\n}\n", ""},

    // Rule 6: the whole condition in parentheses; a command under the IF.
    {"IfParts", "if (a) and (b)\n", "if ((a) and (b))\n", ""},
    {"IfPartsBrace", "if (a) || (b) {\n", "if ((a) || (b)) {\n", ""},
    // The checker counts the quoted parenthesis: it would still find the
    // pitfall, so there is no fix.
    {"IfPartsQuotedParenthesis", "if (a = \")\") and b\n", "if (a = \")\") and b\n", ""},
    {"IfCommand", "if (x) MsgBox, done\n", "if (x) MsgBox, done\n", "if (x)\n    MsgBox, done\n"},
    {"IfCommandWithComment", "if (x) MsgBox, done ; why\n", "if (x) MsgBox, done ; why\n", ""},

    // Rule 1: the layout that shows what runs, or braces.
    {"BlockOutdent", "if (x)\n    a()\n    b()\n    c()\nd()\n", "if (x)\n    a()\nb()\nc()\nd()\n",
     "if (x)\n    a()\nb()\nc()\nd()\n"},
    {"BlockOutdentKeepsDeeperLines", "loop 3\n  a()\n  if (y)\n  {\n    b()\n  }\n",
     "loop 3\n  a()\nif (y)\n{\n  b()\n}\n", ""},
    {"BlockOutdentTabs", "\tif (x)\n\t\ta()\n\t\tb()\n", "\tif (x)\n\t\ta()\n\tb()\n", ""},
    {"BlockIndentsAFlatBody", "if (x)\na()\nb()\n", "if (x)\n    a()\nb()\n", ""},
    {"BlockOutdentThatWouldMislead", "loop 3\n    a()\n    if (y)\n    b()\nc()\n",
     "loop 3\n    a()\n    if (y)\n    b()\nc()\n", ""},
    {"BlockInContinuationSection", "x =\n(\nif (a)\n  b\n  c\n)\n", "x =\n(\nif (a)\n  b\n  c\n)\n", ""},
    {"BlockCRLF", "while (x)\r\n  a()\r\n  b()\r\n", "while (x)\r\n  a()\r\nb()\r\n", ""},
    // The fix acts only where v1's statements say what the finding says:
    // a body that owns the line below it (IfExist, IfEqual, a label) makes
    // the second line its own, not the block's neighbour.
    {"BlockBodyOwnsTheNextLine", "Loop\n    IfExist, x\n    Sleep 1\nSleep 2\n", "Loop\n    IfExist, x\n    Sleep 1\nSleep 2\n",
     ""},
    {"BlockBodyIfEqual", "while (x)\n    IfEqual, a, 1\n    Sleep 1\n", "while (x)\n    IfEqual, a, 1\n    Sleep 1\n", ""},
    {"BlockBodyIsALabel", "if (x)\n    there:\n    Sleep 1\n", "if (x)\n    there:\n    Sleep 1\n", ""},
    // ELSE with its statement on its line owns nothing below it.
    {"BlockElseWithItsStatement", "if (a)\n  Sleep 1\nelse Sleep 2\n  Sleep 3\n  Sleep 4\n",
     "if (a)\n  Sleep 1\nelse Sleep 2\n  Sleep 3\n  Sleep 4\n", ""},
    // The keyword's IF is the body of another: the line runs after both.
    {"BlockNested", "if (a)\n    if (b)\n        Sleep 1\n        Sleep 2\n",
     "if (a)\n    if (b)\n        Sleep 1\nSleep 2\n", ""},
    {"BlockNestedUnderElse", "if (a)\n  Sleep 1\nelse\n  loop 3\n    Sleep 2\n    Sleep 3\n",
     "if (a)\n  Sleep 1\nelse\n  loop 3\n    Sleep 2\nSleep 3\n", ""},
    {"BlockNestedUnderBraceElse", "if (a) {\n    Sleep 1\n} else\n    loop 3\n        Sleep 2\n        Sleep 3\n",
     "if (a) {\n    Sleep 1\n} else\n    loop 3\n        Sleep 2\nSleep 3\n", ""},
    {"BlockUnderAContinuedStatement", "if (a\n    || b)\n  loop 3\n    Sleep 2\n    Sleep 3\n",
     "if (a\n    || b)\n  loop 3\n    Sleep 2\n    Sleep 3\n", ""},

    // What the whole script holds, which a fix may depend on.
    // ClipboardAll's binary data, which Trim() would not keep.
    {"AssignmentFromClipboardAll", "ClipSaved = %ClipboardAll%\n", "ClipSaved = %ClipboardAll%\n",
     "ClipSaved := ClipboardAll\n"},
    {"AssignmentOfSavedClipboard", "c := ClipboardAll\nx = %c%\n", "c := ClipboardAll\nx = %c%\n",
     "c := ClipboardAll\nx := c\n"},
    {"AssignmentOfBinaryFileRead", "FileRead, c, *c saved.clip\nx = %c%\n", "FileRead, c, *c saved.clip\nx = %c%\n",
     "FileRead, c, *c saved.clip\nx := c\n"},
    // AutoTrim wherever it is: after ELSE, TRY or a brace, past a Ctrl-Z,
    // on line 1 after a byte order mark.
    {"AutoTrimAfterElse", "if (a)\n  Sleep 1\nelse AutoTrim, Off\nx = %y%\n", "if (a)\n  Sleep 1\nelse AutoTrim, Off\nx = %y%\n",
     "if (a)\n  Sleep 1\nelse AutoTrim, Off\nx := y\n"},
    {"AutoTrimAfterTry", "try AutoTrim Off\nx = %y%\n", "try AutoTrim Off\nx = %y%\n", "try AutoTrim Off\nx := y\n"},
    {"AutoTrimAfterABrace", "{ AutoTrim, Off\n}\nx = %y%\n", "{ AutoTrim, Off\n}\nx = %y%\n",
     "{ AutoTrim, Off\n}\nx := y\n"},
    {"AutoTrimPastCtrlZ", "x = %y%\n\x1a\nAutoTrim, Off\n", "x = %y%\n\x1a\nAutoTrim, Off\n", "x := y\n\x1a\nAutoTrim, Off\n"},
    {"AutoTrimAfterAMark", "\xEF\xBB\xBF" "AutoTrim, Off\nx = %y%\n", "\xEF\xBB\xBF" "AutoTrim, Off\nx = %y%\n",
     "\xEF\xBB\xBF" "AutoTrim, Off\nx := y\n"},
    // StringCaseSense makes the legacy IF's "=" case-sensitive, never the
    // expression's; numbers compare alike.
    {"IfTextWithStringCaseSense", "StringCaseSense, On\nif x = abc\n", "StringCaseSense, On\nif x = abc\n",
     "StringCaseSense, On\nif (x = \"abc\")\n"},
    {"IfNumberWithStringCaseSense", "StringCaseSense, On\nif x = 5\n", "StringCaseSense, On\nif (x = 5)\n", ""},
    // An #Include'd file's settings, functions and directives apply too.
    {"IncludeLeavesTrimOpen", "#Include lib.ahk\nx = %y%\n", "#Include lib.ahk\nx = %y%\n", "#Include lib.ahk\nx := y\n"},
    {"IncludeLeavesTextOpen", "#Include <Lib>\nx = abc\nif x = 5\n", "#Include <Lib>\nx = abc\nif x = 5\n",
     "#Include <Lib>\nx := \"abc\"\nif (x = 5)\n"},
    {"IncludeKeepsTheLoopComma", "#Include lib.ahk\nLoop, 3\n", "#Include lib.ahk\nLoop 3\n", ""},
    // A function that the script neither defines nor v1 builds in comes
    // from a library, whose settings are not seen.
    {"LibraryCallLeavesTrimOpen", "x = %y%\nLib_Start()\n", "x = %y%\nLib_Start()\n", "x := y\nLib_Start()\n"},
    {"LibraryCallLeavesCaseOpen", "if x = abc\nLib_Start()\n", "if x = abc\nLib_Start()\n",
     "if (x = \"abc\")\nLib_Start()\n"},
    {"OwnBuiltInAndMethodCalls", "x = %y%\nMine()\nn := StrLen(y) + obj.Run()\nMine() {\n}\n",
     "x := Trim(y)\nMine()\nn := StrLen(y) + obj.Run()\nMine() {\n}\n", ""},
    // Under other comment, escape or reference characters, no fix at all.
    {"CommentFlag", "#CommentFlag //\nx = a ; b\nLoop, 3\n", "#CommentFlag //\nx = a ; b\nLoop, 3\n", ""},
    {"EscapeChar", "#EscapeChar \\\nx = a`nb\n", "#EscapeChar \\\nx = a`nb\n", ""},
    {"DerefChar", "#DerefChar #\nif x = %y\n", "#DerefChar #\nif x = %y\n", ""},

    // What v1 reads as one statement, or not at all.
    {"ContinuationHoldingColons", "x = abc\n. \"a::b\"\n", "x = abc\n. \"a::b\"\n", ""},
    {"ContinuationTernaryHoldingColons", "x = abc\n: \"a::b\"\n", "x = abc\n: \"a::b\"\n", ""},
    {"ContinuationPastCtrlZ", "x = abc\n\x1a\n. def\n", "x = abc\n\x1a\n. def\n", ""},
    {"LineCutByCtrlZ", "x = abc\x1a" "def\n", "x = abc\x1a" "def\n", ""},
    {"CommentBlockAfterAMark", "\xEF\xBB\xBF/*\nx = 5\n*/\n", "\xEF\xBB\xBF/*\nx = 5\n*/\n", ""},
    {"ClassAfterAMark", "\xEF\xBB\xBF" "class A\n{\n  x = 1\n}\n", "\xEF\xBB\xBF" "class A\n{\n  x = 1\n}\n", ""},
    {"LineOneAfterAMark", "\xEF\xBB\xBF" "Loop, 2\nLoop, 3\n", "\xEF\xBB\xBF" "Loop, 2\nLoop 3\n", ""},
};

TEST(Fixes, MendWhatTheDocumentationSettles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fixed(c.before, false), c.safe);
    EXPECT_EQ(Fixed(c.before, true), c.unsafe.empty() ? c.safe : c.unsafe);
  }
}

TEST(Fixes, UnsafeBracesWhenAsked) {
  // Only the braces: the outdent, safe, comes first when both are taken.
  const std::string text = "if (x)\r\n    a()\r\n    b()\r\nc()\r\n";
  std::vector<Fix> fixes = FixesFor(text, FindingsIn(text, 4), 4);
  ASSERT_EQ(fixes.size(), 2u);
  EXPECT_TRUE(fixes[0].safe);
  EXPECT_FALSE(fixes[1].safe);
  EXPECT_EQ(fixes[1].title, "Put both lines in braces, so that both run under the IF (changes what runs)");
  EXPECT_EQ(ApplyFixes(text, {fixes[1]}, 4).text, "if (x)\r\n{\r\n    a()\r\n    b()\r\n}\r\nc()\r\n");
}

TEST(Fixes, FixedTextsGiveNoNewFinding) {
  // Whatever was applied: the findings after are those before, less the
  // mended ones, line for line.
  for (const Case& c : kCases) {
    for (const bool unsafe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (unsafe ? " unsafe" : ""));
      const FixedText fixed = FixAll(c.before, unsafe);
      const std::size_t before = FindingsIn(c.before, 4).size();
      EXPECT_EQ(FindingsIn(fixed.text, 4).size(), before - fixed.applied.size());
    }
  }
}

// A large script's fixes are found in pieces side by side: the same fixes
// in the same order, each piece knowing what the whole script holds (here
// whether a call is a library's, which one look answers for all).
TEST(Fixes, FoundInPiecesAsInOnePass) {
  std::string body;
  for (int i = 0; i < 8000; ++i) body += "x = %y%\nif x = abc\nLoop, 3\nif x\n  Sleep 1\n  Sleep 2\n";
  for (const std::string& text : {body, body + "Lib_Start()\n"}) {
    const std::vector<FindingAt> found = FindingsIn(text, 4);
    ASSERT_GT(found.size(), 3 * kFindingsAPiece);
    const std::vector<Fix> one = FixesFor(text, ReadScriptModel(text), found, 4);
    const std::vector<Fix> pieces = FixesFor(text, ReadScriptModel(text), found, 4, nullptr, true, 4);
    ASSERT_EQ(pieces.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
      const Fix &a = one[i], &b = pieces[i];
      ASSERT_TRUE(a.line == b.line && a.rule == b.rule && a.safe == b.safe && a.title == b.title &&
                  a.edits.size() == b.edits.size())
          << i;
      for (std::size_t e = 0; e < a.edits.size(); ++e)
        ASSERT_TRUE(a.edits[e].offset == b.edits[e].offset && a.edits[e].length == b.edits[e].length &&
                    a.edits[e].text == b.edits[e].text)
            << i;
    }
    EXPECT_EQ(one.front().safe, text == body) << "a library's call leaves Trim open";
  }
}

// A large text is checked in pieces side by side, each from a line start
// as if the script started there, and again from where the lines before
// leave off when they leave a block's watch open: the same findings as one
// check, however the pieces fall (unbraced blocks, CR LF and lone CR line
// ends, a Ctrl-Z after which nothing is read, a line or a text that starts
// as a UTF-16 byte order mark does, which the reader takes at a text's start
// only).
TEST(Fixes, CheckedInPiecesAsAtOnce) {
  const std::string shape =
      "if x\r\n    a := 1\r\n    b := 2\r\nLoop, 3\r    c = 4\r    d = 5\nelse if y\n  Sleep 1\n  Sleep 2\n"
      "x = 1\nif (x) MsgBox\n\xFF\xFE = 1\n\xFE\xFF\n";
  std::string text;
  for (int i = 0; i < 8; ++i) text += shape;
  const std::string cut = text.substr(0, text.size() / 2) + "\x1a" + text.substr(text.size() / 2);
  ASSERT_GT(FindingsIn(cut, 4).size(), 8u);
  for (const std::string& t : {text, cut, "\xFE\xFF\n" + text}) {
    const std::vector<FindingAt> once = FindingsIn(t, 4);
    // Pieces of a line and up: a piece starts at each line end in turn.
    for (int threads = 2; threads <= 40; ++threads)
      EXPECT_EQ(FindingsIn(t, 4, threads, 1), once) << threads;
  }
  // A piece of a large text is some megabytes: a text as large as two.
  while (text.size() < 2 * kCheckBytesAPiece) text += shape;
  EXPECT_EQ(FindingsIn(text, 4, 4), FindingsIn(text, 4));
}

// In a large text, the fixes' text is checked, and its lines traced to
// the original's, in pieces side by side: the same fixes are left out for
// the findings they bring, and the same text made, as on one thread. Here
// the unsafe braces add lines, and a rewrite here and there brings a
// legacy assignment, for which the fix nearest to it is left out.
TEST(Fixes, AppliedInPiecesAsOnOneThread) {
  std::string shape = "if x\n    b()\n    c()\n";
  for (int i = 0; i < 10; ++i) shape += "y := 2\n";
  const std::int64_t shapeLines = 13;
  std::string text;
  while (text.size() < 3 * kCheckBytesAPiece) text += shape;
  const std::vector<FindingAt> found = FindingsIn(text, 4);
  std::vector<Fix> fixes = FixesFor(text, found, 4);
  // A rewrite at the start of every 100,000th shape.
  const std::int64_t shapes = static_cast<std::int64_t>(text.size() / shape.size());
  for (std::int64_t k = 1; k < shapes; k += 100000)
    fixes.push_back({k * shapeLines + 1, kEqualsAssignment, true, "t",
                     {{static_cast<std::size_t>(k) * shape.size(), 0, "q = 1\n"}}});
  const FixedText one = ApplyFixes(text, fixes, 4, &found);
  const FixedText side = ApplyFixes(text, fixes, 4, &found, nullptr, 6);
  EXPECT_TRUE(std::none_of(one.applied.begin(), one.applied.end(),
                           [](const Fix& fix) { return fix.rule == kEqualsAssignment; }));
  EXPECT_TRUE(one.text == side.text);
  ASSERT_EQ(one.applied.size(), side.applied.size());
  for (std::size_t i = 0; i < one.applied.size(); ++i) EXPECT_EQ(one.applied[i].line, side.applied[i].line) << i;
}

TEST(Fixes, BytesOutsideTheEditsStay) {
  // Windows-1252 bytes, a Ctrl-Z and what follows it, a lone CR.
  const std::string text = "x = caf\xe9\r\ny = 1\rLoop, 2\n\x1a" "x = 5\n";
  EXPECT_EQ(Fixed(text, false), "x := \"caf\xe9\"\r\ny := \"1\"\rLoop 2\n\x1a" "x = 5\n");
}

}  // namespace

namespace {

Fix Rewrite(std::int64_t line, int rule, bool safe, std::size_t offset, std::size_t length, std::string text) {
  return {line, rule, safe, "t", {{offset, length, std::move(text)}}};
}

TEST(Fixes, WhichFixesAreTakenWhenTheyMeet) {
  const std::string text = "x = 1\ny = 2\n";
  // Of one finding's fixes, the first that fits: the safe one, given first.
  FixedText one = ApplyFixes(text, {Rewrite(1, 2, true, 1, 4, " := \"1\""), Rewrite(1, 2, false, 1, 4, " := 1")}, 4);
  ASSERT_EQ(one.applied.size(), 1u);
  EXPECT_TRUE(one.applied[0].safe);
  EXPECT_EQ(one.text, "x := \"1\"\ny = 2\n");
  EXPECT_FALSE(one.clashed);
  // Fixes of two findings whose edits meet: the first in line order is
  // taken, and the clash tells that a next pass may take the other.
  // (The second touches where the first ends: an insertion there meets it.)
  FixedText two = ApplyFixes(text, {Rewrite(2, 2, true, 5, 0, "\n"), Rewrite(1, 2, true, 1, 4, " := \"1\"")}, 4);
  ASSERT_EQ(two.applied.size(), 1u);
  EXPECT_EQ(two.applied[0].line, 1);
  EXPECT_TRUE(two.clashed);
  // A fix after which the text has a finding it did not have is left out,
  // the others kept.
  FixedText worse = ApplyFixes(text, {Rewrite(1, 2, true, 1, 4, " := \"1\""), Rewrite(2, 2, true, 6, 0, "if a = b\n")}, 4);
  ASSERT_EQ(worse.applied.size(), 1u);
  EXPECT_EQ(worse.text, "x := \"1\"\ny = 2\n");
}

// For a new finding the fix nearest to it is left out first, an unsafe
// one within three lines before any safe one: here the fix of line 2
// brings a legacy assignment, and the other is on its own harmless.
TEST(Fixes, WhichFixIsLeftOutForANewFinding) {
  const std::string text = "a = 1\nb = 2\nc = 3\nd = 4\ne = 5\nf = 6\n";
  const Fix culprit = Rewrite(2, 2, true, 6, 0, "q = 1\n");
  struct Case {
    const char* what;
    Fix other;
    std::vector<std::int64_t> taken;
  };
  const Case cases[] = {
      // Left out first; then the culprit too, in the next round.
      {"unsafe, 2 lines off", Rewrite(4, 2, false, 19, 4, " := 4"), {}},
      {"unsafe, 4 lines off", Rewrite(6, 2, false, 31, 4, " := 6"), {6}},
      {"safe, 1 line off", Rewrite(3, 2, true, 13, 4, " := 3"), {3}},
  };
  for (const Case& c : cases) {
    // The same when the text after is checked on a thread of its own.
    for (const int threads : {1, 2}) {
      const FixedText fixed = ApplyFixes(text, {culprit, c.other}, 4, nullptr, nullptr, threads);
      std::vector<std::int64_t> taken;
      for (const Fix& fix : fixed.applied) taken.push_back(fix.line);
      EXPECT_EQ(taken, c.taken) << c.what << " on " << threads << " threads";
    }
  }
}

}  // namespace
