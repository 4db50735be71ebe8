/*
 * Checks which files are grouped as duplicates across diskettes. Small collections go through
 * DuplicateGroupsOf and come back as pairs of diskette index and entry index, both counted from 0,
 * so whole results can be compared at once, including the order of groups and of the places in
 * them.
 */
#include "report/report_duplicates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace diskcat::report;

namespace diskcat {
namespace {

ReportEntry File(std::string name, std::uint64_t size, int minute = 0) {
  // The date and hour are fixed, so files made here differ only in name, size and minute.
  return ReportEntry{0, std::move(name), "", false, size, 1995, 3, 31, 17, minute, {}};
}

ReportDiskette Diskette(std::string volume, std::vector<ReportEntry> entries) {
  ReportDiskette diskette;
  diskette.volume = std::move(volume);
  diskette.directories = {""};
  diskette.entries = std::move(entries);
  return diskette;
}

using Places = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

std::vector<Places> GroupsOf(std::vector<ReportDiskette> diskettes) {
  ReportCollection collection{{"BOX.CAT"}, std::move(diskettes)};
  std::vector<Places> groups;
  for (const auto& group : DuplicateGroupsOf(collection)) {
    Places places;
    for (const DuplicatePlace& place : group) places.emplace_back(place.diskette, place.entry);
    groups.push_back(places);
  }
  return groups;
}

TEST(ReportDuplicates, EqualNameSizeDateAndTimeOnSeveralDiskettes) {
  ReportEntry directory = File("GAMES", 0);
  // The same directory is on ONE and TWO with equal fields, so only this flag keeps it from
  // forming a group.
  directory.is_directory = true;
  // A.TXT of 10 bytes is entry 0 on diskettes 0 and 2, giving {0, 0} and {2, 0}; B.TXT is entry 1
  // on diskette 0 and entry 0 on diskette 1.
  const std::vector<Places> groups = GroupsOf({
      Diskette("ONE", {File("A.TXT", 10), File("B.TXT", 20), directory}),
      Diskette("TWO", {File("B.TXT", 20), File("A.TXT", 11), directory, File("C.TXT", 5, 1)}),
      Diskette("THREE", {File("A.TXT", 10), File("C.TXT", 5, 2)}),
  });
  // A.TXT of 11 bytes and C.TXT at another minute differ; directories are never duplicates.
  EXPECT_EQ((std::vector<Places>{{{0, 0}, {2, 0}}, {{0, 1}, {1, 0}}}), groups);
}

TEST(ReportDuplicates, ADisketteIsToldApartByItsNameAndEachUnnamedOneIsItsOwn) {
  // Two diskettes of one name count as one, and a file found on a single diskette is no duplicate.
  EXPECT_EQ(std::vector<Places>{}, GroupsOf({Diskette("SAME", {File("A.TXT", 1)}),
                                             Diskette("SAME", {File("A.TXT", 1)})}));
  // An empty name identifies nothing, so these two count as different diskettes and their files
  // form a group.
  EXPECT_EQ((std::vector<Places>{{{0, 0}, {1, 0}}}), GroupsOf({Diskette("", {File("A.TXT", 1)}),
                                                               Diskette("", {File("A.TXT", 1)})}));
  // The same diskette twice and another one: one group of all three places.
  EXPECT_EQ((std::vector<Places>{{{0, 0}, {1, 0}, {2, 0}}}),
            GroupsOf({Diskette("SAME", {File("A.TXT", 1)}), Diskette("SAME", {File("A.TXT", 1)}),
                      Diskette("OTHER", {File("A.TXT", 1)})}));
}

}  // namespace
}  // namespace diskcat
