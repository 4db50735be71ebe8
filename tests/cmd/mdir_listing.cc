// mdir's view of an image, parsed from its own listing format, to cross-check diskcat-cmd's.

#include <gtest/gtest.h>

#include <sstream>

#include "cmd_test_support.h"
#include "text/ascii.h"

namespace diskcat::cmd::testing {
namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const std::size_t start = text.find_first_not_of(' ');
  // A text of blanks alone is empty by now and gives npos, which substr would throw on.
  return start == std::string::npos ? "" : text.substr(start);
}

std::string Upper(std::string text) { return text::Capitalised(std::move(text)); }

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// "NAME     EXT      1234 2026-12-20  23:49  long name"
std::optional<MdirEntry> ParseEntry(const std::string& line) {
  // The name fills columns 0 to 7, a blank stands at 8, the extension is at 9 to 11 and the size
  // follows from 12. Lines of another form are turned away here, or below for want of a time.
  if (line.size() < 24 || line[8] != ' ') return std::nullopt;
  const std::size_t time = line.find(':', 12);
  if (time == std::string::npos || time + 3 > line.size()) return std::nullopt;
  MdirEntry entry;
  entry.name = Upper(Trimmed(line.substr(0, 8)));
  entry.extension = Upper(Trimmed(line.substr(9, 3)));
  std::istringstream fields(line.substr(12));
  std::string size;
  fields >> size;
  if (size != "<DIR>") entry.size = std::stoull(size);
  // The time's colon anchors the long name, whatever the width of the size: with the colon at 38
  // the minutes are 39 and 40, two blanks follow and the name begins at 43. A line that ends
  // earlier has no long name.
  if (time + 5 < line.size()) entry.long_name = line.substr(time + 5);
  return entry;
}

}  // namespace

MdirListing Mdir(const std::string& image) {
  const std::string text = Tool({"mdir", "-a", "-i", image, "::"});
  MdirListing listing;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (StartsWith(line, " Volume in drive : is ")) {
      listing.label = Trimmed(line.substr(22));
      while (!listing.label->empty() && listing.label->back() == ' ') listing.label->pop_back();
    } else if (StartsWith(line, " Volume Serial Number is ")) {
      listing.serial = line.substr(25);
    } else if (line == "No files") {
      listing.empty = true;
    } else if (auto entry = ParseEntry(line)) {
      listing.entries.push_back(*entry);
    }
  }
  return listing;
}

std::vector<MdirDirectory> MdirTree(const std::string& image) {
  const std::string text = Tool({"mdir", "-/", "-a", "-i", image, "::"});
  std::vector<MdirDirectory> tree;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (StartsWith(line, "Directory for ")) {
      tree.push_back({line.substr(14), {}});
    } else if (auto entry = ParseEntry(line); entry && !tree.empty()) {
      // Entries go to the heading read last. One that comes before the first heading has no
      // directory to go to and is dropped.
      tree.back().entries.push_back(*entry);
    }
  }
  return tree;
}

}  // namespace diskcat::cmd::testing
