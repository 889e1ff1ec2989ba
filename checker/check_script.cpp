#include "check_script.h"

#include <string_view>

#include "line_scan.h"

namespace {

// Whether `word`, upper-cased, is `keyword` (given in upper case).
bool IsWord(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

// The keyword that `word` is among `keywords`, or empty.
template <std::size_t N>
std::string_view KeywordAmong(std::string_view word, const std::string_view (&keywords)[N]) {
  for (std::string_view k : keywords)
    if (IsWord(word, k)) return k;
  return {};
}

constexpr std::string_view kBlockOpeners[] = {"IF", "ELSE", "FOR", "LOOP", "WHILE"};
// A line that starts with one of these is not taken as the body of a block.
constexpr std::string_view kBodyBreakers[] = {"IF", "FOR", "LOOP", "WHILE"};

char CharAt(std::string_view line, Cursor pos) { return line[pos - 1]; }

}  // namespace

std::int64_t CheckScript(ScriptReader& script, ReportSink& report, std::int32_t tabWidth,
                         RuleSet rules) {
  report.Clear();
  std::int64_t lineNo = 0;
  std::int64_t count = 0;
  std::string_view blockKeyword;  // always one of kBlockOpeners when set
  bool bodyPending = false;
  std::int64_t bodyIndent = 0;

  while (!script.AtEnd()) {
    const std::string_view raw = script.ReadLine();
    ++lineNo;
    const std::string_view line = NormaliseLine(raw);
    if (line.empty()) continue;

    auto reportRule = [&](int rule, std::string_view keyword = {}) {
      if (!HasRule(rules, rule)) return;
      const std::string_view snippet = SnippetOf(line);
      const std::size_t after = snippet.data() + snippet.size() - line.data();
      const bool cutInCharacter =
          after < line.size() && (static_cast<unsigned char>(line[after]) & 0xC0) == 0x80;
      report.AddFinding(Finding{lineNo, rule, keyword, snippet, cutInCharacter, line});
      ++count;
    };

    Cursor cursor = 1;
    TakeRun(cursor, line, BlankChars);
    if (cursor == 0) continue;
    const std::int64_t indentCount = cursor - 1;
    const char firstChar = CharAt(line, cursor);
    const std::string_view firstWord = TakeRun(cursor, line, IdentChars);
    const bool isIf = IsWord(firstWord, "IF");

    // Watch for an unbraced block whose body seems to run over two lines.
    if (bodyPending) {
      if (IndentWidth(line, indentCount, tabWidth) == bodyIndent) reportRule(1, blockKeyword);
      bodyPending = false;
      blockKeyword = {};
    } else if (!blockKeyword.empty()) {
      if (KeywordAmong(firstWord, kBodyBreakers).empty() && firstChar != '{') {
        bodyPending = true;
        bodyIndent = IndentWidth(line, indentCount, tabWidth);
      } else {
        blockKeyword = {};
      }
    }
    if (blockKeyword.empty() && line.back() != '{')
      blockKeyword = KeywordAmong(firstWord, kBlockOpeners);

    if (cursor == 0) continue;
    TakeRun(cursor, line, BlankChars);
    if (cursor == 0) continue;
    const char follower = CharAt(line, cursor);

    if (follower == '=') reportRule(2);

    if (isIf && follower != '(') {
      // IF var IS type is the one form allowed without parentheses.
      Cursor c = cursor;
      TakeRun(c, line, IdentChars);
      TakeRun(c, line, BlankChars);
      if (!IsWord(TakeRun(c, line, IdentChars), "IS")) reportRule(3);
    }

    if (IsWord(firstWord, "LOOP") && !IsCharAt(cursor, line, LoopFollowers)) reportRule(4);

    if (IsWord(firstWord, "ELSE")) {
      Cursor c = cursor;
      const std::string_view nextWord = TakeRun(c, line, IdentChars);
      TakeRun(c, line, BlankChars);
      if (c == 0) continue;
      if (IsWord(nextWord, "IF") && CharAt(line, c) != '(') reportRule(5);
    }

    if (!isIf) continue;

    // The follower is taken as the opening parenthesis whatever it is.
    std::int64_t depth = 1;
    const auto len = static_cast<Cursor>(line.size());
    ++cursor;
    while (cursor <= len && depth > 0) {
      const char c = CharAt(line, cursor);
      if (c == '(') ++depth;
      else if (c == ')') --depth;
      ++cursor;
    }
    TakeRun(cursor, line, BlankChars);
    if (cursor == 0 || CharAt(line, cursor) == '{') continue;
    reportRule(6);
  }
  return count;
}
