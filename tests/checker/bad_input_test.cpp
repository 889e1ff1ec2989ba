// Scripts no editor would write: each has a clear outcome, and none may
// crash, hang or make memory grow with anything but the longest line.
#include <gtest/gtest.h>

#include <string>

#include "check_script.h"

namespace {

// Counts findings and keeps only the last one.
class CountingSink : public ReportSink {
 public:
  void Clear() override { count = 0; }
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding& finding) override {
    ++count;
    last = FormatFinding(finding);
  }
  std::int64_t count = 0;
  std::string last;
};

std::int64_t Count(const std::string& script, CountingSink& sink) {
  MemorySource source(script);
  ScriptReader reader(source);
  const std::int64_t count = CheckScript(reader, sink, 4);
  EXPECT_EQ(count, sink.count);
  return count;
}

TEST(BadInput, HundredMegabyteSingleLine) {
  CountingSink sink;
  std::string script = "x = ";
  script.append(100 << 20, 'a');
  EXPECT_EQ(Count(script, sink), 1);
  EXPECT_EQ(sink.last, "Line 1: \"=\" usage as assignment   ==> x = " + std::string(196, 'a'));

  // The same line as an IF whose parentheses never close.
  script[0] = 'i';
  script.replace(1, 3, "f (");
  EXPECT_EQ(Count(script, sink), 0);
}

TEST(BadInput, AMillionFindings) {
  std::string script;
  for (int i = 0; i < 1000000; ++i) script += "x = 1\n";
  CountingSink sink;
  EXPECT_EQ(Count(script, sink), 1000000);
  EXPECT_EQ(sink.last, "Line 1000000: \"=\" usage as assignment   ==> x = 1");
}

TEST(BadInput, BytesThatAreNotTextAreCheckedAsBytes) {
  const std::pair<std::string, std::int64_t> cases[] = {
      {std::string("x = 1\0\0\0\ny\0 = 2\n", 15), 1},     // NUL bytes are plain bytes
      {std::string(200000, '\r') + "x = 1", 1},            // lone CRs: 200,001 lines
      {std::string(200000, '\0'), 0},
      {"\xff\xfe" + std::string("x\0 \0=\0 \0" "1\0\n\0", 12), 0},  // UTF-16LE
      {std::string("\0x\0 \0=\0 \0" "1\0\n", 11), 0},            // UTF-16BE
      {"\xc3\x28 = 1\nx\xa0= \xff\xfe\n", 0},             // invalid UTF-8
      {"a\xc3\xa9 = 1\n", 0},                              // é ends the identifier
  };
  for (const auto& [script, findings] : cases) {
    CountingSink sink;
    EXPECT_EQ(Count(script, sink), findings) << script.size();
  }
  CountingSink sink;
  Count(std::string(200000, '\r') + "x = 1", sink);
  EXPECT_EQ(sink.last, "Line 200001: \"=\" usage as assignment   ==> x = 1");
}

}  // namespace
