/*
 * Builds small collections in memory and checks what GlanceOf sums up from them: files by year,
 * the commonest kinds, how full the diskettes are and how many are damaged. File makes one entry
 * and Diskette wraps entries with the space and damage figures, so each test sets just the values
 * its sums depend on. An absent optional stands for a figure that is not known and has to be
 * counted apart from zero.
 */
#include "report/report_glance.h"

#include <gtest/gtest.h>

namespace diskcat::report {
namespace {

ReportEntry File(std::string name, int year, std::string type = "") {
  ReportEntry entry{0, std::move(name), "", false, 10, year, 1, 2, 3, 4, {}};
  entry.contents.type = std::move(type);
  return entry;
}

ReportDiskette Diskette(std::vector<ReportEntry> entries, std::uint64_t used, std::optional<std::uint64_t> free,
                        std::optional<std::uint64_t> damaged = std::nullopt) {
  ReportDiskette diskette;
  diskette.directories = {""};
  diskette.entries = std::move(entries);
  diskette.damaged_files = damaged;
  diskette.tally.summary_bytes = used;
  diskette.tally.free_bytes = free;
  return diskette;
}

// The folder has a year of its own and no extension, so counting it would add a 1990 row and raise
// the "" kind from 1 to 2. Years are expected in ascending order, kinds by falling count.
TEST(Glance, CountsFilesByYearAndExtensionLeavingDirectoriesOut) {
  ReportEntry folder = File("SRC", 1990);
  folder.is_directory = true;
  ReportCollection collection{{"A.CAT"}, {Diskette({File("A.TXT", 1994), File("B.TXT", 1992), File("README", 1994), folder}, 0, 0)}};
  const Glance glance = GlanceOf(collection);
  EXPECT_EQ((std::vector<std::pair<int, std::uint64_t>>{{1992, 1}, {1994, 2}}), glance.files_by_year);
  EXPECT_FALSE(glance.kinds_are_types);
  EXPECT_EQ((std::vector<std::pair<std::string, std::uint64_t>>{{"TXT", 2}, {"", 1}}), glance.kinds);
}

// Cut at its comma, the type of A.EXE equals that of B.COM, so the two share one row with a count
// of 2.
TEST(Glance, KindsAreLibmagicTypesUpToTheirFirstCommaWhenEntriesCarryThem) {
  ReportCollection collection{{"I"}, {Diskette({File("A.EXE", 1994, "MS-DOS executable, MZ for MS-DOS"),
                                               File("B.COM", 1994, "MS-DOS executable"), File("C.TXT", 1994, "ASCII text")},
                                              0, 0)}};
  const Glance glance = GlanceOf(collection);
  EXPECT_TRUE(glance.kinds_are_types);
  EXPECT_EQ((std::vector<std::pair<std::string, std::uint64_t>>{{"MS-DOS executable", 2}, {"ASCII text", 1}}), glance.kinds);
}

TEST(Glance, OnlyTheMostCommonKindsAreKept) {
  std::vector<ReportEntry> files;
  // Extension 100 + k gets k + 1 files, so no two of the 15 kinds tie. The ten kept run from "114"
  // with 15 files down to "105" with 6.
  for (int k = 0; k < 15; ++k) {
    for (int n = 0; n <= k; ++n) files.push_back(File("F." + std::to_string(100 + k), 1990));
  }
  const Glance glance = GlanceOf({{"A"}, {Diskette(files, 0, 0)}});
  ASSERT_EQ(kMostKinds, glance.kinds.size());
  EXPECT_EQ((std::pair<std::string, std::uint64_t>{"114", 15}), glance.kinds.front());
  EXPECT_EQ((std::pair<std::string, std::uint64_t>{"105", 6}), glance.kinds.back());
}

TEST(Glance, FullnessByTenthsAndDamageByWhatIsKnown) {
  // The tenth is used * 10 / (used + free), rounded down: 9 of 100 gives 0 and 95 of 100 gives 9.
  // A full diskette would give 10 and is counted in the last tenth, while 0 used and 0 free has no
  // ratio and counts as unknown.
  const struct {
    std::uint64_t used;
    std::optional<std::uint64_t> free;
    std::size_t tenth;  // 10: not known
  } cases[] = {{0, 100, 0}, {9, 91, 0}, {10, 90, 1}, {95, 5, 9}, {100, 0, 9}, {50, std::nullopt, 10}, {0, 0, 10}};
  ReportCollection collection{{"A"}, {}};
  std::array<std::uint64_t, 10> expected{};
  std::uint64_t unknown = 0;
  for (const auto& one : cases) {
    collection.diskettes.push_back(Diskette({}, one.used, one.free));
    one.tenth == 10 ? ++unknown : ++expected[one.tenth];
  }
  // One used and one free is half full, hence the two added to expected[5]. The seven diskettes
  // from the loop carry no damage figure, while 0 and 3 damaged files are known answers.
  collection.diskettes.push_back(Diskette({}, 1, 1, 0));
  collection.diskettes.push_back(Diskette({}, 1, 1, 3));
  const Glance glance = GlanceOf(collection);
  expected[5] += 2;
  EXPECT_EQ(expected, glance.diskettes_by_tenth_used);
  EXPECT_EQ(unknown, glance.fullness_unknown);
  EXPECT_EQ(1u, glance.damaged);
  EXPECT_EQ(1u, glance.undamaged);
  EXPECT_EQ(7u, glance.damage_unknown);
}

}  // namespace
}  // namespace diskcat::report
