/*
 * Checks how two snapshots of a diskette collection are compared. Small snapshots are built by
 * hand with File and Of and passed to CompareCollections, whose result sorts diskettes into gone,
 * added, changed and unchanged. The cases fix when two files count as equal, how diskettes sharing
 * a name are paired, and how far a listing of the root alone can be compared.
 */
#include "diff/collection_diff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace diskcat::diff {
namespace {

using ::testing::ElementsAre;

SnapshotFile File(std::string path, std::uint64_t size, std::string modified, std::string sha256 = "") {
  SnapshotFile file;
  file.path = std::move(path);
  file.size = size;
  file.modified = std::move(modified);
  file.sha256 = std::move(sha256);
  return file;
}

Snapshot Of(std::vector<SnapshotDiskette> diskettes) {
  Snapshot snapshot;
  snapshot.diskettes = std::move(diskettes);
  return snapshot;
}

// Hashes decide only when both files have one; then the date is ignored. Otherwise sizes and dates
// do, and a date without seconds matches any second of its minute: 10:00 equals 10:00:59, but
// 10:00:01 does not.
TEST(CompareCollectionsTest, FilesChangeByHashWhenBothHaveOneElseBySizeAndDate) {
  const struct {
    const char* name;
    SnapshotFile before, after;
    bool changed;
  } cases[] = {
      {"same hash, other date", File("F", 1, "1995-01-01 10:00:00", "aa"), File("F", 1, "1996-01-01 10:00:00", "aa"), false},
      {"other hash, same size and date", File("F", 1, "1995-01-01 10:00:00", "aa"), File("F", 1, "1995-01-01 10:00:00", "bb"), true},
      {"no hash on one side: the size", File("F", 1, "1995-01-01 10:00"), File("F", 2, "1995-01-01 10:00:00", "bb"), true},
      {"a minute against the seconds", File("F", 1, "1995-01-01 10:00"), File("F", 1, "1995-01-01 10:00:59", "bb"), false},
      {"seconds on both sides", File("F", 1, "1995-01-01 10:00:01"), File("F", 1, "1995-01-01 10:00:59"), true},
  };
  for (const auto& test : cases) {
    const Snapshot before = Of({{"D", {test.before}, true}}), after = Of({{"D", {test.after}, true}});
    const CollectionDiff diff = CompareCollections(before, after);
    EXPECT_EQ(test.changed, !diff.same()) << test.name;
  }
}

// The first X pairs with the first and is unchanged; the second, empty before, has gained B and is
// changed; the third has no partner left and is added.
TEST(CompareCollectionsTest, DiskettesOfOneNameAreMatchedInTurn) {
  const Snapshot before = Of({{"X", {File("A", 1, "d")}, true}, {"X", {}, true}, {"GONE", {}, true}});
  const Snapshot after = Of({{"X", {File("A", 1, "d")}, true}, {"X", {File("B", 1, "d")}, true}, {"X", {}, true}});
  const CollectionDiff diff = CompareCollections(before, after);
  EXPECT_THAT(diff.gone, ElementsAre("GONE"));
  EXPECT_THAT(diff.added, ElementsAre("X"));
  ASSERT_EQ(1u, diff.changed.size());
  ASSERT_EQ(1u, diff.changed[0].came.size());
  EXPECT_EQ("B", diff.changed[0].came[0]->path);
  EXPECT_EQ(1u, diff.unchanged);
}

// The flag after the files is false when only the root was listed. SUB\B is then passed over, as
// its absence proves nothing. With true on both sides the missing SUB entries are real
// differences.
TEST(CompareCollectionsTest, ARootListingComparesTheRootOnly) {
  const Snapshot root_only = Of({{"D", {File("A", 1, "d"), File("SUB\\", 0, "d")}, false}});
  const Snapshot tree = Of({{"D", {File("A", 1, "d"), File("SUB\\", 0, "d"), File("SUB\\B", 1, "d")}, true}});
  EXPECT_TRUE(CompareCollections(root_only, tree).same());
  EXPECT_FALSE(CompareCollections(Of({{"D", {File("A", 1, "d")}, true}}), tree).same());
}

}  // namespace
}  // namespace diskcat::diff
