// Keeping an earlier run's output catalogue: the first free backup name, nothing older replaced.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/backup_name.h"
#include "catalogue/working_files.h"
#include "diskcat/start_checks.h"
#include "support/temp_directory.h"

using namespace diskcat::catalogue;

namespace diskcat::testing {
namespace {

const std::string kCatalogue = "[LASTRUN]\r\nA        TXT             1 01-05-95   9:03a\r\n";

using BackupTest = InTemporaryDirectory;

TEST_F(BackupTest, ANonEmptyCatalogueGoesToTheFirstFreeNameAndOlderBackupsStay) {
  // The order is dirz.bak, dirz.b01 and so on, and the search begins at the front each time: with
  // dirz.bak and dirz.b09 present the answer is dirz.b01, not dirz.b10.
  const struct {
    std::vector<std::string> existing;
    std::string expected;
  } cases[] = {
      {{}, "dirz.bak"},
      {{"dirz.bak"}, "dirz.b01"},
      {{"dirz.bak", "dirz.b01", "dirz.b02"}, "dirz.b03"},
      {{"dirz.b01"}, "dirz.bak"},                  // a gap is filled
      {{"DIRZ.BAK"}, "dirz.b01"},                  // names are looked up ignoring case
      {{"dirz.bak", "dirz.b09"}, "dirz.b01"},
  };
  for (const auto& c : cases) {
    const std::string where = c.expected + " after " + std::to_string(c.existing.size()) + " backups";
    // Files left over from the previous round would shift the first free name.
    ASSERT_EQ(DirectoryListing(), "");
    WriteFile("dirz.udt", kCatalogue);
    for (const std::string& name : c.existing) WriteFile(name, "older " + name);

    const Backup backup = BackUpOutputCatalogue();

    EXPECT_EQ(backup.outcome, BackupOutcome::kKept) << where;
    EXPECT_EQ(backup.name, c.expected) << where;
    // Equal content under the new name and none under the old shows a move, not a copy.
    EXPECT_EQ(FileContent(c.expected), kCatalogue) << where;
    EXPECT_EQ(FileContent("dirz.udt"), "<missing>") << where;
    for (const std::string& name : c.existing) {
      EXPECT_EQ(FileContent(name), "older " + name) << where;
      // On a case-sensitive file system, removing by the exact spelling also shows that DIRZ.BAK
      // kept its upper case.
      ASSERT_EQ(::remove(name.c_str()), 0);
    }
    ASSERT_EQ(::remove(c.expected.c_str()), 0);
  }
}

// From the end of the start checks on, the catalogue that a note on standard error names exists.
TEST_F(BackupTest, TheStartLeavesAnEmptyCatalogueInPlaceOfTheKeptOne) {
  WriteFile("dirz.udt", "[EARLIER]\r\n");
  EXPECT_FALSE(cataloguer::KeepEarlierCatalogue());
  EXPECT_EQ(FileContent("dirz.bak"), "[EARLIER]\r\n");
  EXPECT_EQ(FileContent("dirz.udt"), "");
  ::unlink("dirz.udt");
  // Without an earlier catalogue there is nothing to keep, yet the empty file must still be
  // created.
  EXPECT_FALSE(cataloguer::KeepEarlierCatalogue());
  EXPECT_EQ(FileContent("dirz.udt"), "");
}

TEST_F(BackupTest, AnEmptyOrMissingCatalogueIsNotKept) {
  EXPECT_EQ(BackUpOutputCatalogue().outcome, BackupOutcome::kNothingToKeep);
  WriteFile("dirz.udt", "");
  EXPECT_EQ(BackUpOutputCatalogue().outcome, BackupOutcome::kNothingToKeep);
  // One entry in the listing means the empty file stayed and no backup was made.
  EXPECT_EQ(DirectoryListing(), "dirz.udt");
}

TEST_F(BackupTest, WhenEveryNameIsTakenNothingMoves) {
  WriteFile("dirz.udt", kCatalogue);
  const std::vector<std::string> names = BackupNames();
  // One dirz.bak plus dirz.b01 to dirz.b99 makes 100. An ASSERT, because the lines below index
  // into the list.
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names.front(), "dirz.bak");
  EXPECT_EQ(names[1], "dirz.b01");
  EXPECT_EQ(names.back(), "dirz.b99");
  for (const std::string& name : names) WriteFile(name, "older " + name);

  EXPECT_EQ(BackUpOutputCatalogue().outcome, BackupOutcome::kNoFreeName);

  // The catalogue must survive in place, since no name is left to move it to.
  EXPECT_EQ(FileContent("dirz.udt"), kCatalogue);
  for (const std::string& name : names) EXPECT_EQ(FileContent(name), "older " + name);
}

}  // namespace
}  // namespace diskcat::testing
