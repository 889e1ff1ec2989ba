#include "script_reader.h"

#include "check_script.h"
#include "display_text.h"
#include "line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(std::string_view bytes, std::size_t bufferSize) {
  MemorySource source(bytes);
  ScriptReader reader(source, bufferSize);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  return lines;
}

using Lines_t = std::vector<std::string>;

TEST(ScriptReader, SplitsLinesAsTheScriptWasWritten) {
  const std::pair<std::string, Lines_t> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},        // LF CR is two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\x1a" "b\nc", {"a"}},           // Ctrl-Z inside a line ends the text
      {"a\n\x1a\nb", {"a"}},
      {"\x1a", {}},
      {"a\r\x1a", {"a"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"\xef\xbb\xbfx = 5\n", {"\xef\xbb\xbfx = 5"}},  // a BOM stays in line 1
  };
  // Every buffer size must give the same lines, a CR LF split across two
  // refills included.
  for (const auto& [bytes, expected] : cases)
    for (std::size_t size : {1, 2, 3, 7, 50000})
      EXPECT_EQ(Lines(bytes, size), expected) << "buffer " << size << " on " << bytes;
}

// A text held whole is split as the reader splits it, at once or a line at
// a time, with line ends on either side of the 64 bytes it reads at once;
// without a stop at Ctrl-Z, as the reader splits the text with none.
TEST(SplitHeldLines, SplitsAsTheReaderDoes) {
  std::vector<std::string> texts = {"", "a", "a\n", "a\r\nb\rc\nd", "a\n\rb", "a\r\r\nb", "\r\n\r\n",
                                    "a\x1a" "b\nc", "a\n\x1a\nb", "\x1a", "a\r\x1a", "a\r", "\r"};
  for (const std::size_t at : {62, 63, 64, 65, 127, 128, 200})
    for (const std::string_view end : {"\r\n", "\r", "\n", "\n\r", "\r\x1a\n", "\r\r\n\n"}) {
      texts.push_back(std::string(at, 'x') + std::string(end) + "y");
      texts.push_back(std::string(at, 'x') + std::string(end));
    }
  for (const std::string& text : texts) {
    for (const bool toCtrlZ : {true, false}) {
      std::string noCtrlZ = text;
      std::replace(noCtrlZ.begin(), noCtrlZ.end(), '\x1a', 'z');
      const std::vector<std::string> expected = Lines(toCtrlZ ? text : noCtrlZ, 50000);
      const std::size_t stop = toCtrlZ ? std::min(text.find('\x1a'), text.size()) : text.size();
      std::vector<std::string> split;
      std::size_t next = 0;  // each line starts where the one before it said
      for (const HeldLine& line : SplitHeldLines(text, toCtrlZ)) {
        EXPECT_EQ(line.start, next) << text;
        split.push_back(noCtrlZ.substr(line.start, line.end - line.start));
        const std::string_view lineEnd = std::string_view(text).substr(line.end, line.next - line.end);
        EXPECT_TRUE(lineEnd == "\r\n" || lineEnd == "\r" || lineEnd == "\n" || (lineEnd.empty() && line.end == stop))
            << text;
        next = line.next;
      }
      EXPECT_EQ(next, stop) << text;
      EXPECT_EQ(split, expected) << toCtrlZ << " on " << text;
      std::vector<std::string> cursor;
      HeldLineCursor lines(text, toCtrlZ);
      for (HeldLine line; lines.Next(line);) cursor.push_back(noCtrlZ.substr(line.start, line.end - line.start));
      EXPECT_EQ(cursor, expected) << toCtrlZ << " on " << text;
    }
  }
}

// A pass's searches for one byte, from places that never go back, find
// what a search of the text finds: across blocks of 64, near the end, from
// the same place twice and from places past what the last search found.
TEST(ByteCursor, FindsWhatASearchFinds) {
  std::vector<std::string> texts = {"", ";", "a;b;;c", std::string(200, 'x')};
  for (const std::size_t at : {0, 1, 62, 63, 64, 65, 127, 128, 191})
    texts.push_back(std::string(at, 'x') + ";" + std::string(130, 'y') + ";z");
  for (const std::string& text : texts)
    for (const std::size_t step : {1, 3, 64, 100}) {
      ByteCursor cursor(text, ';');
      for (std::size_t at = 0; at <= text.size() + 1; at += step)
        for (int twice = 0; twice < 2; ++twice)
          EXPECT_EQ(cursor.From(at), std::min(text.find(';', at), text.size())) << text << " from " << at;
    }
}

// ReadAll takes the source's size as a hint only: a file that grew or
// shrank since it was looked at, or one that tells nothing, is read whole.
TEST(ReadAll, ReadsEveryByteWhateverTheSizeHintSays) {
  class Hinted : public MemorySource {
   public:
    Hinted(std::string_view bytes, std::size_t hint) : MemorySource(bytes), hint_(hint) {}
    std::size_t SizeHint() override { return hint_; }

   private:
    std::size_t hint_;
  };
  const std::string bytes(200000, 'x');
  for (const std::size_t hint : {0, 1, 2, 100, 199999, 200000, 200001, 1000000}) {
    Hinted source(bytes, hint);
    EXPECT_EQ(ReadAll(source), bytes) << hint;
  }
  Hinted empty("", 1);
  EXPECT_EQ(ReadAll(empty), "");
}

TEST(ScriptReader, LongLinesAndManyLoneCrs) {
  const std::string longLine(300000, 'x');
  EXPECT_EQ(Lines(longLine + "\r\n" + longLine, 50000), Lines_t({longLine, longLine}));

  std::string crs(100000, '\r');
  EXPECT_EQ(Lines(crs, 50000).size(), 100000u);
}

// What the rules read of each line, with the columns the formats take of
// each finding's statement, and its comment lines with the ';' first and
// where that stands in the line.
struct Read {
  std::vector<std::string> report, comments;
  std::size_t longest = 0;  // of the lines the reader gave
};
class CommentsKept : public LineList {
 public:
  CommentsKept() { wantsCommentLines = true; }
  void AddFinding(const Finding& f) override {
    const auto from = static_cast<std::size_t>(f.snippet.data() - f.statement.data());
    lines.push_back(FormatFinding(f) + " | " + std::to_string(f.gap.InLine(from)) + " " +
                    std::to_string(DisplayUnits(f.statement, from, f.gap)) + " to " +
                    std::to_string(f.gap.InLine(f.statement.size())) + " " +
                    std::to_string(DisplayUnits(f.statement, f.statement.size(), f.gap)));
  }
  void CommentLine(std::int64_t, std::string_view line, const LineGap& gap) override {
    const std::size_t semicolon = line.find(';');
    comments.emplace_back(std::to_string(gap.InLine(semicolon)) + " " +
                          std::to_string(DisplayUnits(line, semicolon, gap)) + " " +
                          std::string(line.substr(semicolon)));
  }
  std::vector<std::string> comments;
};
Read CheckRead(std::string_view bytes, std::size_t bufferSize) {
  MemorySource source(bytes);
  ScriptReader reader(source, bufferSize);
  CommentsKept sink;
  CheckScript(reader, sink, 4, kAllRules);
  Read read{sink.lines, sink.comments};
  MemorySource again(bytes);
  ScriptReader lines(again, bufferSize);
  while (!lines.AtEnd()) read.longest = std::max(read.longest, lines.ReadLine().size());
  return read;
}

TEST(ScriptReader, PastItsHeadALineIsHeldOnlyWhereTheRulesReadIt) {
  const std::size_t past = 3 * kHeldLine;
  const std::string nul(past, '\0'), blanks(past, ' '), word(past, 'a'), tail = "\nif x\n  y = 1\n";
  std::string accents, graves;  // two-byte characters, which the head's end may cut
  for (std::size_t i = 0; i < past / 2; ++i) accents += "\xC3\xA9", graves += "\xC3\x80";
  struct Case {
    std::string script;
    bool bounded;  // held to about twice kHeldLine, whatever its length
  } cases[] = {
      {nul + tail, true},                                        // a file of NUL bytes
      {"x = 1" + blanks + nul + "\t" + tail, true},             // runs at the statement's end
      {"x = 1" + blanks + "; " + word + tail, true},             // a long comment
      {"; ahk-pitfalls: ignore-next-line 2" + word + "\nx = 1", true},
      {"x = 1 ; ahk-pitfalls: ignore" + blanks + "\r\n" + tail, true},
      // A long statement whose start lies in the head: its rest is counted.
      {"x = 1" + nul + "a" + tail, true},                        // runs the statement goes on after
      {"if (a)" + blanks + "{" + tail, true},
      {"if (a)" + blanks + "b" + blanks + ";" + tail, true},
      {"x = " + word + "\x1a" + tail, true},                     // Ctrl-Z ends the text
      {"x = " + word + blanks + "; ahk-pitfalls: ignore 2" + tail, true},
      {"x =" + accents + "\t; c\n", true},                      // UTF-8 counted across the cut
      {"x = " + accents + "\xFF" + accents + "\n", true},         // not UTF-8: bytes counted
      {"x = " + word + "\xE2\x82" + blanks + "\n", true},        // broken off at its end
      {"x = " + word + "\xE0 b\nx = " + graves + "\n", true},     // a broken character, then a line of its own
      // Rule 6 across the head's end: what follows the parentheses.
      {"if (" + word + ") x" + tail, true},
      {"if (" + word + ") {" + tail, true},
      {"if (" + word + ")" + blanks + "{" + tail, true},
      {"if (" + word + ")" + blanks + tail, true},
      {"if (" + word + ")" + blanks + "\x01{" + tail, true},      // a control byte is no blank
      {"if ((" + word + ")) y" + tail, true},
      {"if ((" + word + ") y" + tail, true},                      // left open
      {"if (" + word + "(b)) y" + tail, true},
      {"if (a)" + blanks + "\t" + tail, true},
      {"if (" + std::string(kHeldLine, ')') + word + ") x" + tail, true},
      // The line's start does not lie in the head: held whole.
      {word + "; c" + tail, false},
      {"if " + word + " is x" + tail, false},
      {blanks + "x = 1" + blanks + "b" + tail, false},
  };
  for (const auto& c : cases) {
    // A buffer larger than the script gives every line whole.
    const Read whole = CheckRead(c.script, 2 * c.script.size() + 16);
    const Read read = CheckRead(c.script, kScriptBufferSize);
    EXPECT_EQ(read.report, whole.report) << c.script.substr(0, 40);
    ASSERT_EQ(read.comments.size(), whole.comments.size());
    for (std::size_t i = 0; i < read.comments.size(); ++i)
      EXPECT_EQ(read.comments[i], whole.comments[i].substr(0, read.comments[i].size())) << c.script.substr(0, 40);
    EXPECT_EQ(read.longest <= 2 * kHeldLine, c.bounded) << c.script.substr(0, 40);
  }
}

// A source that gives its bytes and then fails, as a disk can.
class FailingSource : public ByteSource {
 public:
  std::size_t Read(char* buffer, std::size_t size) override {
    if (given_) throw std::runtime_error("Input/output error");
    given_ = true;
    const std::string_view bytes = "one\ntwo";
    const std::size_t n = std::min(size, bytes.size());
    std::copy_n(bytes.data(), n, buffer);
    return n;
  }

 private:
  bool given_ = false;
};

TEST(ScriptReader, ReadErrorsReachTheCaller) {
  FailingSource source;
  ScriptReader reader(source, 16);
  ASSERT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "one");
  ASSERT_FALSE(reader.AtEnd());
  EXPECT_THROW(reader.ReadLine(), std::runtime_error);
}

}  // namespace
