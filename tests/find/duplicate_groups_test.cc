/*
 * Checks how hits on different diskettes are gathered into groups of the same file, and how the
 * groups are written as CSV, JSON and aligned text. Hits go in through StartDiskette and Take, and
 * the output is read back after Finish, which also tells whether there was any group. The order of
 * calls matters: a hit belongs to the diskette started last before it.
 */
#include "find/duplicate_groups.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "find/written_output.h"

using namespace diskcat::find;

namespace diskcat {
namespace {

struct Place {
  const char* catalogue;
  const char* volume;
  const char* path;
  const char* name;
  std::uint64_t size;
  int minute;
  bool directory = false;
};

// Feeds the places in order and starts a diskette whenever the volume differs from that of the
// place before. Places of one diskette must therefore stand next to each other.
std::string GroupsOf(HitFormat format, std::initializer_list<Place> places, bool* found = nullptr) {
  Written written;
  DuplicateGroups groups(format, written.output());
  // A value that no place uses, so that the first place starts a diskette even if its volume is
  // empty.
  std::string_view volume = "\x01";  // no diskette yet
  for (const Place& place : places) {
    if (volume != place.volume) groups.StartDiskette(volume = place.volume);
    Hit hit;
    hit.catalogue = place.catalogue;
    hit.volume = place.volume;
    hit.path = place.path;
    hit.entry.name = place.name;
    hit.entry.extension = "TXT";
    hit.entry.size = place.size;
    hit.entry.is_directory = place.directory;
    hit.entry.year = 1995;
    hit.entry.month = 1;
    hit.entry.day = 2;
    hit.entry.minute = place.minute;
    // Hits from a catalogue other than A.CAT ask for its name to be shown, as when several are
    // searched.
    hit.with_catalogue = std::string_view(place.catalogue) != "A.CAT";
    groups.Take(hit);
  }
  const bool any = groups.Finish();
  if (found != nullptr) *found = any;
  return written.Text();
}

// Only the two X files agree in everything. Each Y differs from the others in its minute or its
// size, and the X on THREE is a directory, so one group of two rows is left and its number is 1.
TEST(DuplicateGroups, EqualNameSizeDateAndTimeOnTwoDiskettesMakeAGroup) {
  bool found = false;
  const std::string text = GroupsOf(HitFormat::kCsv,
                                    {{"A.CAT", "ONE", "", "X", 10, 0},
                                     {"A.CAT", "ONE", "SUB", "Y", 10, 0},
                                     {"A.CAT", "TWO", "OLD", "X", 10, 0},
                                     {"A.CAT", "TWO", "", "Y", 10, 1},  // another minute
                                     {"A.CAT", "THREE", "", "Y", 11, 0},  // another size
                                     {"A.CAT", "THREE", "", "X", 10, 0, true}},  // a directory
                                    &found);
  EXPECT_TRUE(found);
  EXPECT_EQ("catalogue,volume,name,long_name,size,date,time,type,path,group\r\n"
            "A.CAT,ONE,X.TXT,,10,1995-01-02,00:00,file,,1\r\n"
            "A.CAT,TWO,X.TXT,,10,1995-01-02,00:00,file,OLD,1\r\n",
            text);
}

TEST(DuplicateGroups, OneDisketteTwiceIsNoDuplicateButEachUnnamedOneIsADisketteOfItsOwn) {
  bool found = true;
  // Both places have the same volume, so StartDiskette runs once and the two hits count as one
  // diskette.
  EXPECT_EQ("", GroupsOf(HitFormat::kAligned, {{"A.CAT", "SAME", "", "X", 1, 0}, {"A.CAT", "SAME", "", "X", 1, 0}},
                         &found));
  EXPECT_FALSE(found);
  // Two "[]" diskettes one after the other: each StartDiskette is a diskette of its own.
  Written written;
  DuplicateGroups groups(HitFormat::kJson, written.output());
  Hit hit;
  hit.catalogue = "A.CAT";
  hit.entry.name = "X";
  for (int k = 0; k < 2; ++k) {
    // The label is empty both times, so only the call itself can tell the two diskettes apart.
    groups.StartDiskette("");
    groups.Take(hit);
  }
  EXPECT_TRUE(groups.Finish());
  const std::string text = written.Text();
  // JSON output has one line for each place, so a group of two gives two line ends.
  EXPECT_EQ(2, std::count(text.begin(), text.end(), '\n'));
}

// The volumes run ONE, TWO, ONE, TWO, so four diskettes are started and the places of X and Z
// arrive in turn. The groups still come out whole, with a blank line between them and none after
// the last.
TEST(DuplicateGroups, TextGroupsNameEachPlacesCatalogueWhenThereAreSeveral) {
  const std::string text = GroupsOf(HitFormat::kAligned,
                                    {{"B.CAT", "ONE", "", "X", 1234, 5}, {"C.CAT", "TWO", "DIR", "X", 1234, 5},
                                     {"B.CAT", "ONE", "", "Z", 1, 5}, {"C.CAT", "TWO", "", "Z", 1, 5}});
  EXPECT_EQ("X.TXT on 2 places:\n"
            "           1,234  1995-01-02 00:05  B.CAT: [ONE] X.TXT\n"
            "           1,234  1995-01-02 00:05  C.CAT: [TWO] DIR\\X.TXT\n"
            "\n"
            "Z.TXT on 2 places:\n"
            "               1  1995-01-02 00:05  B.CAT: [ONE] Z.TXT\n"
            "               1  1995-01-02 00:05  C.CAT: [TWO] Z.TXT\n",
            text);
}

}  // namespace
}  // namespace diskcat
