#include "json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// Byte for byte as the JSON library writes the same string: every control
// character, the two that JSON escapes, and characters beyond ASCII as
// they are.
TEST(JsonText, StringsAreWrittenAsTheJsonLibraryWritesThem) {
  std::string all;
  for (int c = 1; c < 128; ++c) all += static_cast<char>(c);
  for (const std::string& text : {std::string(), all, std::string("caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8"),
                                  std::string("a\0b", 3)}) {
    std::string out = "x";
    AppendJsonString(out, text);
    EXPECT_EQ(out, "x" + nlohmann::json(text).dump()) << text;
  }
}

}  // namespace
