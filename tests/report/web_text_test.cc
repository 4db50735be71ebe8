/*
 * Checks that the HTML escaper replaces all five markup characters and leaves a plain letter
 * alone.
 */
#include "report/web_text.h"

#include <gtest/gtest.h>

#include <string>

namespace diskcat {
namespace {

TEST(HtmlText, EveryMarkupCharacterBecomesAReference) {
  std::string out;
  report::AppendHtmlText("<script>&\"'x", out);
  EXPECT_EQ("&lt;script&gt;&amp;&quot;&#39;x", out);
}

}  // namespace
}  // namespace diskcat
