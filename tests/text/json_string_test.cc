/*
 * Checks two ways of writing a JSON string: the plain one, which escapes quotes, backslashes and
 * controls, and the one for use inside an HTML script, which also escapes <, >, & and the
 * separators U+2028 and U+2029. Both must turn bytes that are not UTF-8 into U+FFFD, so the output
 * stays valid text.
 */
#include "text/json_string.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page_437.h"

namespace diskcat::text {
namespace {

TEST(JsonString, QuotesBackslashesAndControlsAreEscaped) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"A.TXT", "\"A.TXT\""},
      {"a\"b", "\"a\\\"b\""},
      {"SRC\\LIB", "\"SRC\\\\LIB\""},
      {std::string("\x00\x1f\n", 3), "\"\\u0000\\u001f\\n\""},
      {"\r\t", "\"\\r\\t\""},
      {"\x7f\u00e9", "\"\\u007f\u00e9\""},
      {"caf\xC3\xA9 \"q\" \\", "\"caf\xC3\xA9 \\\"q\\\" \\\\\""},
      {"a\nb\x01\x7F", "\"a\\nb\\u0001\\u007f\""},
      // Outside a script, < > & and the line separators need no escape.
      {"<a&b>\u2028", "\"<a&b>\u2028\""},
  };
  for (const auto& c : cases) {
    std::string out;
    // The appending and the returning form must agree, so each case goes through both.
    AppendJsonString(c.text, out);
    EXPECT_EQ(c.expected, out) << c.text;
    EXPECT_EQ(c.expected, JsonString(c.text)) << c.text;
  }
}

TEST(JsonString, StringsAreValidJsonWhateverTheBytes) {
  // Each bad byte gets its own U+FFFD: FF can never occur in UTF-8, and C3 lacks its continuation.
  EXPECT_EQ(JsonString("bad\xFF\xC3"), "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonString("\xE2\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonString("\xC0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");  // an overlong NUL
  // A code page 437 name, as the scan's report writes it: 82h is é, 01h is ☺.
  EXPECT_EQ(JsonString(Cp437ToUtf8("CAF\x82\x01")), "\"CAF\xC3\xA9\xE2\x98\xBA\"");
}

struct Case {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string input, expected;
};

class ScriptJson : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptJson, NoNameCanEndTheScriptOrOpenAComment) {
  std::string out;
  AppendScriptJsonString(GetParam().input, out);
  EXPECT_EQ(GetParam().expected, out);
  // Without a '<' the text can form neither a closing script tag nor a comment opening, whatever
  // the input.
  EXPECT_EQ(std::string::npos, out.find('<'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptJson,
    ::testing::Values(Case{"plain", "README.TXT", "\"README.TXT\""},
                      Case{"closing_tag", "</script>", "\"\\u003c/script\\u003e\""},
                      Case{"comment", "<!--x-->", "\"\\u003c!--x--\\u003e\""},
                      Case{"quotes_and_backslash", "a\"b\\c'", "\"a\\\"b\\\\c'\""},
                      Case{"ampersand", "&amp;", "\"\\u0026amp;\""},
                      Case{"controls", std::string("\n\x1b\x00", 3), "\"\\n\\u001b\\u0000\""},
                      Case{"line_separators", "a\u2028b\u2029c", "\"a\\u2028b\\u2029c\""},
                      Case{"other_three_byte_characters_stay", "\u2022\u20ac\u2027", "\"\u2022\u20ac\u2027\""},
                      Case{"cut_sequence_at_the_end", "\xE2\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace diskcat::text
