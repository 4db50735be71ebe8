/*
 * Splits a recursive directory listing into its directories in one pass over the lines. A heading
 * opens a directory, a blank line must follow it, and the lines up to the count line are cut into
 * fields by fixed columns. Other lines between directories are skipped, and those after the last
 * one are kept as the closing.
 */
#include "tree_listing_parse.h"

#include <gtest/gtest.h>

#include "cmd_test_support.h"

namespace diskcat::cmd::testing {
namespace {

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Matching by column keeps a long name that contains these words, which starts at column 44, from
// ending the directory.
bool IsCountLine(const std::string& line) { return line.find(" file(s)") == 9 || line.find(" file(s)") == 10; }

const std::string kHeading = " Directory of A:\\";

}  // namespace

std::uint64_t Digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits.empty() ? 0 : std::stoull(digits);
}

ListedEntry ParseEntryLine(const std::string& line) {
  EXPECT_GE(line.size(), 43u) << line;
  if (line.size() < 43) return {};
  ListedEntry entry{Trim(line.substr(0, 8)), Trim(line.substr(9, 3)), std::nullopt, ""};
  // Columns 12 to 25 hold the size or the directory mark; Digits drops the grouping, so 1,234
  // gives 1234.
  if (line.substr(12, 14) != "    <DIR>     ") entry.size = Digits(line.substr(12, 14));
  if (line.size() > 44) entry.long_name = line.substr(44);
  return entry;
}

ListedTree ParseTreeListing(const std::string& text) {
  ListedTree tree;
  tree.lines = ListingLines(text);
  std::size_t at = 0, after_last = 0;
  while (at < tree.lines.size()) {
    const std::string& line = tree.lines[at];
    if (line.rfind(kHeading, 0) != 0) {
      ++at;
      continue;
    }
    ListedDirectory directory{line.substr(kHeading.size()), {}, ""};
    at += 1;
    EXPECT_EQ(at < tree.lines.size() ? tree.lines[at] : "?", "") << "after " << line;
    for (++at; at < tree.lines.size() && !IsCountLine(tree.lines[at]); ++at) {
      directory.entries.push_back(ParseEntryLine(tree.lines[at]));
    }
    if (at < tree.lines.size()) directory.count_line = tree.lines[at++];
    after_last = at;
    tree.directories.push_back(directory);
  }
  // Without a heading after_last is still 0 and the closing is the whole listing.
  tree.closing.assign(tree.lines.begin() + static_cast<std::ptrdiff_t>(after_last), tree.lines.end());
  return tree;
}

}  // namespace diskcat::cmd::testing
