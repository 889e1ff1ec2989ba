#include "text_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "check_script.h"
#include "report_sink.h"

namespace {

// `text` (ASCII and Latin-1) in UTF-16 with its byte order mark.
std::string Utf16(const std::string& text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : text) {
    const char units[2] = {c, '\0'};
    out += units[little ? 0 : 1];
    out += units[little ? 1 : 0];
  }
  return out;
}

// A literal with the NULs it holds.
template <std::size_t N>
std::string B(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// Gives its bytes `chunk` at a time, as a pipe or a slow disk may.
class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, bytes_.size() - at_});
    std::copy_n(bytes_.data() + at_, n, buffer);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t chunk_, at_ = 0;
};

std::string ReadAll(const std::string& raw, std::size_t chunk, std::size_t buffer) {
  ChunkedSource source(raw, chunk);
  TextSource text(source);
  std::string out(buffer, '\0'), all;
  while (const std::size_t n = text.Read(out.data(), buffer)) all.append(out, 0, n);
  return all;
}

TEST(TextSource, Utf16IsGivenAsUtf8WithItsMark) {
  const std::string bom = "\xEF\xBB\xBF", fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      // Not UTF-16: unchanged, however short.
      {"", ""},
      {"\xFF", "\xFF"},
      {"\xFE", "\xFE"},
      {"x = caf\xE9\r\n", "x = caf\xE9\r\n"},
      {"\xFF\xFD", "\xFF\xFD"},
      {bom + "x = 1", bom + "x = 1"},
      // Little- and big-endian, with every character of the text.
      {Utf16("x = caf\xE9\r\nif x\r\n", true), bom + "x = caf\xC3\xA9\r\nif x\r\n"},
      {Utf16("x = caf\xE9\r\nif x\r\n", false), bom + "x = caf\xC3\xA9\r\nif x\r\n"},
      {"\xFF\xFE", bom},
      {B("\xFF\xFE" "a\0\0\0\x1a\0"), bom + B("a\0\x1a")},
      {B("\xFF\xFE\x3D\xD8\x00\xDE"), bom + "\xF0\x9F\x98\x80"},     // a pair: U+1F600
      {B("\xFE\xFF\xD8\x3D\xDE\x00"), bom + "\xF0\x9F\x98\x80"},
      // Units that make no character: each is one U+FFFD.
      {B("\xFF\xFE\x3D\xD8"), bom + fffd},                           // a high surrogate at the end
      {B("\xFF\xFE\x3D\xD8x\0"), bom + fffd + "x"},                  // ... before another character
      {B("\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE"), bom + fffd + "\xF0\x9F\x98\x80"},
      {B("\xFF\xFE\x00\xDEx\0"), bom + fffd + "x"},                  // a low one alone
      {B("\xFF\xFEx\0y"), bom + "x" + fffd},                         // an odd last byte
      {B("\xFF\xFEx"), bom + fffd},
  };
  for (const auto& [raw, want] : cases)
    for (const std::size_t chunk : {1, 3, 1 << 20})
      for (const std::size_t buffer : {1, 2, 5, 1 << 16})
        EXPECT_EQ(ReadAll(raw, chunk, buffer), want) << raw << " in chunks of " << chunk;
  // A pair split between two of the decoder's 32 KiB reads.
  const std::string raw = Utf16(std::string(16382, 'a'), true) + B("\x3D\xD8\x00\xDE");
  EXPECT_EQ(ReadAll(raw, 1 << 20, 1 << 16), bom + std::string(16382, 'a') + "\xF0\x9F\x98\x80");
}

// The rules see a UTF-16 script as the same script in UTF-8 with a mark.
TEST(TextSource, AUtf16ScriptHasTheFindingsOfItsUtf8) {
  const std::string script = "x = 5\r\nx = caf\xE9\r\nif x\r\n\tMsgBox, a\r\n\tMsgBox, b\r\n";
  const auto findings = [](const std::string& bytes) {
    MemorySource source(bytes);
    ScriptReader reader(source);
    LineList report;
    CheckScript(reader, report, 4);
    return report.lines;
  };
  const std::vector<std::string> utf8 = findings("\xEF\xBB\xBF" "x = 5\r\nx = caf\xC3\xA9\r\nif x\r\n\tMsgBox, a\r\n\tMsgBox, b\r\n");
  ASSERT_EQ(utf8.size(), 3u);  // line 1 begins with the mark: no finding there
  EXPECT_EQ(utf8[0], "Line 2: \"=\" usage as assignment   ==> x = caf\xC3\xA9");
  EXPECT_EQ(findings(Utf16(script, true)), utf8);
  EXPECT_EQ(findings(Utf16(script, false)), utf8);
}

}  // namespace
