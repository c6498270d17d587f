// Text of any bytes made safe to show and to write: what is valid UTF-8
// stays, each byte that is not is read as Latin-1, and control characters
// are shown as escapes.
#include "output/safe_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "output/json_text.h"

namespace velmor::output {
namespace {

TEST(SafeText, ReadsWhatIsNotUtf8AsLatin1AndEscapesControls) {
  const struct {
    std::string text;
    bool utf8;
    std::string printable;
    std::string problemPart;  // empty: none
  } cases[] = {
      {"Cessna 172", true, "Cessna 172", ""},
      {"D\xC3\xBC"
       "bendorf",
       true,
       "D\xC3\xBC"
       "bendorf",
       ""},
      {"D\xFC"
       "bendorf",
       false,
       "D\xC3\xBC"
       "bendorf",
       "byte 2 is 0xFC"},
      {"\xC3\xBC and \xFC", false, "\xC3\xBC and \xC3\xBC", "byte 8 is 0xFC"},  // both in one message
      {"\xC0\xAF", false, "\xC3\x80\xC2\xAF", "byte 1 is 0xC0"},                // an overlong '/'
      {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\\x80", "byte 1"},               // a surrogate
      {"\xF4\x90\x80\x80", false, "\xC3\xB4\\x90\\x80\\x80", "byte 1"},         // beyond U+10FFFF
      {"abc\xE2\x82", false, "abc\xC3\xA2\\x82", "byte 4"},                     // cut inside a letter
      {"a\tb\r\nc", true, "a\\tb\\r\\nc", "control character (\\t)"},
      {"\x1B[2J\x07\x7F", true, "\\x1B[2J\\x07\\x7F", "control character (\\x1B)"},
      {std::string("N\0L", 3), true, "N\\x00L", "control character (\\x00)"},
      {"\xC2\x9B"
       "31m",
       true, "\\x9B31m", "control character (\\x9B)"},  // U+009B, a terminal's CSI
      {"\x9B", false, "\\x9B", "byte 1 is 0x9B"},
      {"back\\slash", true, "back\\slash", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isUtf8(c.text), c.utf8);
    EXPECT_TRUE(isUtf8(utf8Text(c.text)));
    EXPECT_EQ(printableText(c.text), c.printable);
    EXPECT_EQ(hasControlCharacter(c.text),
              c.printable.find("\\x") != std::string::npos || c.printable.find("\\t") != std::string::npos);
    const std::string problem = textProblem(c.text);
    if (c.problemPart.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problemPart), std::string::npos) << problem;
    }
  }
}

TEST(SafeText, JsonOfAnyBytesIsWrittenAndReadsBack) {
  nlohmann::ordered_json document = {{"title",
                                      "D\xFC"
                                      "bendorf\x7F"},
                                     {"list", {"\xC2\x85", std::string("\0", 1)}},
                                     {"key \xE9", 1}};
  const std::string text = jsonText(document, 2);
  ASSERT_TRUE(isUtf8(text));
  EXPECT_EQ(text.find('\x7F'), std::string::npos);
  const auto back = nlohmann::ordered_json::parse(text);
  EXPECT_EQ(back.at("title"),
            "D\xC3\xBC"
            "bendorf\x7F");
  EXPECT_EQ(back.at("list")[0], "\xC2\x85");
  EXPECT_EQ(back.at("list")[1], std::string("\0", 1));
  EXPECT_EQ(back.at("key \xC3\xA9"), 1);
}

}  // namespace
}  // namespace velmor::output
