#include "script_reader.h"

#include <gtest/gtest.h>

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

TEST(ScriptReader, LongLinesAndManyLoneCrs) {
  const std::string longLine(300000, 'x');
  EXPECT_EQ(Lines(longLine + "\r\n" + longLine, 50000), Lines_t({longLine, longLine}));

  std::string crs(100000, '\r');
  EXPECT_EQ(Lines(crs, 50000).size(), 100000u);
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
