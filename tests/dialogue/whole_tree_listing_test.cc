// Listings of whole trees (`dir A: /s`) pass through the cataloguer unchanged in kind: every line
// after the volume line's two followers is kept, however many, and the master-catalogue and
// already-processed checks still match bracketed volume names only.

#include <gtest/gtest.h>

#include <algorithm>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

const std::string kMasterWarning = std::string(14, ' ') + "!!!! MASTER.CAT Already contains Volume Name !!!!";
const std::string kProcessedWarning = std::string(16, ' ') + "!!!! This disk has already been processed !!!!";

std::string EntryLine(const std::string& name, bool directory) {
  std::string line = name;  // at most 8 characters, no extension
  line.resize(12, ' ');
  return line + (directory ? "    <DIR>     " : "            10") + " 12-20-26  10:47p";
}

// A tree listing: the root holds one directory per name, each directory `files` files.
struct TreeDiskette {
  FakeDiskette disk;
  std::string catalogue;  // what cataloguing it appends
};

TreeDiskette Tree(const std::string& label, const std::vector<std::string>& directories, int files) {
  std::vector<std::string> kept = {"[" + label + "]"};
  std::vector<std::string> raw = {"", " Volume in drive A is " + label, " Volume Serial Number is 2EA0-8AF6",
                                  " Directory of A:\\", ""};
  auto add = [&](const std::string& line) {
    raw.push_back(line);
    if (!line.empty()) kept.push_back(line);
  };
  for (const std::string& name : directories) add(EntryLine(name, true));
  add("        " + std::to_string(directories.size()) + " file(s)              0 bytes");
  for (const std::string& name : directories) {
    add("");
    add(" Directory of A:\\" + name);
    add("");
    add(EntryLine(".", true));
    add(EntryLine("..", true));
    for (int i = 0; i < files; ++i) add(EntryLine("F" + std::to_string(i), false));
    add("      " + std::to_string(files + 2) + " file(s)          " + std::to_string(10 * files) + " bytes");
  }
  add("");
  add("Total files listed:");
  add("      999 file(s)         99,999 bytes");
  add("                       1,000,000 bytes free");
  TreeDiskette tree;
  tree.disk.label = label;
  tree.disk.raw_listing = Lines(raw);
  tree.catalogue = Lines(kept);
  return tree;
}

bool AnyScreenShows(const RunHarness& run, int row, const std::string& text) {
  return std::any_of(run.screens_at_keys.begin(), run.screens_at_keys.end(),
                     [&](const console::ScreenModel& screen) { return screen.TrimmedRow(row) == text; });
}

TEST(WholeTreeListingTest, AListingOfMoreThan500LinesIsKeptWhole) {
  const TreeDiskette big = Tree("BIGTREE", {"ONE", "TWO", "THREE"}, 200);
  ASSERT_GT(std::count(big.catalogue.begin(), big.catalogue.end(), '\n'), 600);
  RunHarness run;
  InsertInTurn(run.interpreter, {big.disk});
  run.keyboard.Press("CE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), big.catalogue);
  EXPECT_EQ(run.ReadFailureReports(), 0);
}

TEST(WholeTreeListingTest, NamesInsideTreesAreNeitherInTheMasterCatalogueNorAlreadyProcessed) {
  // The master holds a tree whose directories are named like the diskettes that follow.
  const TreeDiskette old = Tree("OLD", {"MYDISK", "LETTERS"}, 3);
  const TreeDiskette mydisk = Tree("MYDISK", {"LETTERS", "OLD"}, 3);
  const TreeDiskette letters = Tree("LETTERS", {"MYDISK"}, 3);
  RunHarness run(old.catalogue);
  InsertInTurn(run.interpreter, {mydisk.disk, letters.disk, mydisk.disk});
  run.keyboard.Press("CCCCE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), mydisk.catalogue + letters.catalogue);
  EXPECT_FALSE(AnyScreenShows(run, 15, kMasterWarning));
  ASSERT_EQ(run.screens_at_keys.size(), 5u);
  EXPECT_NE(run.screens_at_keys[2].TrimmedRow(15), kProcessedWarning) << "LETTERS is only a directory of MYDISK";
  EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(15), kProcessedWarning) << "MYDISK itself, offered again";
}

TEST(WholeTreeListingTest, ABracketedNameInTheMasterStillMatchesATreeListing) {
  const TreeDiskette mydisk = Tree("MYDISK", {"LETTERS"}, 3);
  RunHarness run(Lines({"[MYDISK]"}));
  InsertInTurn(run.interpreter, {mydisk.disk});
  run.keyboard.Press("COE");
  run.RunProgram();
  EXPECT_TRUE(AnyScreenShows(run, 15, kMasterWarning));
  EXPECT_EQ(run.File("dirz.udt"), mydisk.catalogue);
}

}  // namespace
}  // namespace diskcat::testing
