/*
 * Checks that XML text has its markup characters escaped, and that bad UTF-8 and characters XML
 * forbids become U+FFFD.
 */
#include "text/xml_text.h"

#include <gtest/gtest.h>

namespace diskcat::text {
namespace {

std::string Xml(std::string_view utf8) {
  std::string out;
  AppendXmlText(utf8, out);
  return out;
}

TEST(XmlTextTest, EscapesMarkupAndReplacesWhatXmlCannotHold) {
  // The NUL case gives its length, 8, to keep the bytes after it. EF BF BE is well-formed UTF-8,
  // but XML excludes U+FFFE.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"A&B <C> \"D\" 'E'", "A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos;"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {std::string_view("nul\0bel\x07", 8), "nul\xEF\xBF\xBD" "bel\xEF\xBF\xBD"},
      {"\xFF\xC3", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},
      {"\xCF\x83ONE.TXT \xE2\x98\xBA", "\xCF\x83ONE.TXT \xE2\x98\xBA"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(Xml(text), escaped) << text;
}

}  // namespace
}  // namespace diskcat::text
