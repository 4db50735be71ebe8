#pragma once
// A `dir A: /s` listing taken apart into its directories, for checking against mdir.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace diskcat::cmd::testing {

struct ListedEntry {
  std::string name, extension;        // trailing blanks removed
  std::optional<std::uint64_t> size;  // empty for a directory
  std::string long_name;
};

struct ListedDirectory {
  std::string path;  // after "A:\": "" for the root, "LETTERS\OLD" below it
  std::vector<ListedEntry> entries;
  std::string count_line;
};

struct ListedTree {
  std::vector<std::string> lines;
  std::vector<ListedDirectory> directories;
  std::vector<std::string> closing;  // the lines after the last directory's count line
};

// Fails the test where the listing does not have the form of a tree listing.
ListedTree ParseTreeListing(const std::string& text);
ListedEntry ParseEntryLine(const std::string& line);
// The number in `text`, its digit-grouping commas and blanks left out; 0 when it has no digit.
std::uint64_t Digits(const std::string& text);

}  // namespace diskcat::cmd::testing
