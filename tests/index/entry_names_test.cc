/*
 * Packs pairs of short and long names into one string and reads them back, then damages such a
 * string in several ways. Reading stops at the end or at the first value that does not fit, and
 * whole() tells the two apart.
 */
#include "index/entry_names.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace diskcat::index {
namespace {

using Names = std::vector<std::pair<std::string, std::string>>;

Names Unpacked(std::string_view packed, bool& whole) {
  Names names;
  PackedNames reader(packed);
  for (std::string_view short_name, long_name; reader.Next(short_name, long_name);) {
    names.emplace_back(short_name, long_name);
  }
  whole = reader.whole();
  return names;
}

TEST(EntryNamesTest, WhatIsPackedIsReadBackAsItWas) {
  const Names cases[] = {
      {},
      {{"HELLO.TXT", ""}},
      {{".", ""}, {"..", ""}, {"", ""}},
      {{"TAXRET~1.WK1", "Tax return 1994.wk1"}, {"CAF\xC3\x89.TXT", "Caf\xC3\xA9 \xE2\x98\xBA.txt"}},
      {{"A~1", std::string(127, 'a')}, {"B~1", std::string(128, 'b')}, {"C~1", std::string(765, 'c')}},
      {{"BIG~1", std::string(20000, 'x')}},
  };
  // The long names of 127 and 128 bytes lie on either side of what one seven-bit length group can
  // hold; 20000 needs a third group, two reaching 16383.
  for (const Names& names : cases) {
    EntryNamesPacker packer;
    for (const auto& [short_name, long_name] : names) packer.Add(short_name, long_name);
    // Starts as the opposite of what is expected, so the check below cannot pass on the initial
    // value.
    bool whole = false;
    EXPECT_EQ(Unpacked(packer.packed(), whole), names);
    EXPECT_TRUE(whole);
  }
}

TEST(EntryNamesTest, AValueThatRunsPastItsEndIsNotWhole) {
  EntryNamesPacker packer;
  packer.Add("HELLO.TXT", "Hello.txt");
  const std::string good = packer.packed();
  const std::string cases[] = {
      good.substr(0, good.size() - 1),        // the last name cut short
      good + "\x05" "AB",                     // a short name longer than what is left
      good + "\x02" "AB",                     // no long name after it
      good + "\x80",                          // a length cut in its groups
      good + std::string("\xFF\xFF\xFF\xFF\x01", 5) + "A",  // a length of five groups
  };
  for (const std::string& packed : cases) {
    bool whole = true;
    const Names names = Unpacked(packed, whole);
    EXPECT_FALSE(whole) << ::testing::PrintToString(packed);
    // The tail that does not fit yields no name; at most the good pair before it does.
    EXPECT_LE(names.size(), 1u);
  }
}

}  // namespace
}  // namespace diskcat::index
