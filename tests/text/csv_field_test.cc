/*
 * Checks that a CSV field stays bare unless it holds a comma, a quote or a line break; it is then
 * quoted with its inner quotes doubled, so a lone quote becomes four.
 */
#include "text/csv_field.h"

#include <gtest/gtest.h>

#include <string>

namespace diskcat::text {
namespace {

TEST(CsvField, QuotedOnlyWhenItMustBeWithItsQuotesDoubled) {
  const struct {
    std::string field, expected;
  } cases[] = {
      {"PLAIN.TXT", "PLAIN.TXT"},     {"", ""},
      {"Tax, final.txt", "\"Tax, final.txt\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},     {"lone\nfeed", "\"lone\nfeed\""},
      {"\"", "\"\"\"\""},                       {"semi;colon 'q'", "semi;colon 'q'"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvField(c.field, out);
    EXPECT_EQ(c.expected, out) << c.field;
  }
}

}  // namespace
}  // namespace diskcat::text
