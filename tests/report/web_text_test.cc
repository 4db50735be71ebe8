#include "report/web_text.h"

#include <gtest/gtest.h>

#include <string>

namespace diskcat {
namespace {

struct Case {
  const char* name;
  std::string input, expected;
};

class ScriptJson : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptJson, NoNameCanEndTheScriptOrOpenAComment) {
  std::string out;
  report::AppendScriptJsonString(GetParam().input, out);
  EXPECT_EQ(GetParam().expected, out);
  EXPECT_EQ(std::string::npos, out.find('<'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptJson,
    ::testing::Values(Case{"plain", "README.TXT", "\"README.TXT\""},
                      Case{"closing_tag", "</script>", "\"\\u003c/script\\u003e\""},
                      Case{"comment", "<!--x-->", "\"\\u003c!--x--\\u003e\""},
                      Case{"quotes_and_backslash", "a\"b\\c'", "\"a\\\"b\\\\c'\""},
                      Case{"ampersand", "&amp;", "\"\\u0026amp;\""},
                      Case{"controls", std::string("\n\x1b\x00", 3), "\"\\u000a\\u001b\\u0000\""},
                      Case{"line_separators", "a\u2028b\u2029c", "\"a\\u2028b\\u2029c\""},
                      Case{"other_three_byte_characters_stay", "\u2022\u20ac\u2027", "\"\u2022\u20ac\u2027\""},
                      Case{"cut_sequence_at_the_end", "\xE2\x80", "\"\xE2\x80\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlText, EveryMarkupCharacterBecomesAReference) {
  std::string out;
  report::AppendHtmlText("<script>&\"'x", out);
  EXPECT_EQ("&lt;script&gt;&amp;&quot;&#39;x", out);
}

TEST(Cp437ToUtf8, EveryByteIsItsGlyph) {
  EXPECT_EQ("GR\u00dc\u00dfE.TXT", report::Cp437ToUtf8("GR\x9A\xE1" "E.TXT"));
  EXPECT_EQ("\u263a\u2190\u2302", report::Cp437ToUtf8("\x01\x1B\x7F"));
  EXPECT_EQ("<a href='x'>", report::Cp437ToUtf8("<a href='x'>"));  // escaping is the next step's
}

}  // namespace
}  // namespace diskcat
