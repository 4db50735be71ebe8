// `dir A: /s` on trees whose subdirectories are damaged: each is listed as far as it can be read,
// none is entered twice, and the listing always ends with its totals.

#include <gtest/gtest.h>

#include <functional>

#include "cmd_test_support.h"
#include "fat_images.h"
#include "tree_listing_parse.h"

namespace diskcat::cmd::testing {
namespace {

// LOOP's 42 records take three clusters of 16; A\B\C is three levels down.
std::string Tree(const TempDir& dir, bool fat32) {
  // Both volumes use clusters of one 512-byte sector, which hold 16 records of 32 bytes. The entry
  // counts in the damage table rest on this: a LOOP chain cut after one cluster leaves 16 entries,
  // and after two it leaves 32.
  const std::string image = fat32 ? MakeWithMkfs(dir, "a.img", 40000, {"-F", "32", "-s", "1"})
                                  : MakeWithMformat(dir, "a.img", 1440);
  AddFile(dir, image, "FILE.TXT", "file");
  // LOOP has to be created before A. The listing follows directory order, and the test finds
  // LOOP's section at index 1 and A\B's at index 3.
  AddDirectory(image, "LOOP");
  for (int i = 0; i < 40; ++i) AddFile(dir, image, "LOOP/F" + std::to_string(i) + ".TXT", "x");
  AddDirectory(image, "A");
  AddDirectory(image, "A/B");
  AddDirectory(image, "A/B/C");
  AddFile(dir, image, "A/B/C/DEEP.TXT", "deep");
  return image;
}

// The name is the padded 11-byte form stored in a record, so it has no dot. An empty parent means
// the root.
std::uint32_t FirstCluster(const std::string& image, const std::string& parent, const std::string& name11) {
  return FirstClusterOf(image, FindRecordFrom(image, DirectoryStart(image, parent), name11));
}

// The n-th cluster (from 0) of LOOP's chain.
std::uint32_t LoopCluster(const std::string& image, int n) {
  // The walk reads the FAT as it stands, so n must stay within 0 to 2 on the undamaged chain. The
  // damage lambdas can pass these calls straight to SetFatEntry, because arguments are evaluated
  // before the call changes the FAT.
  std::uint32_t cluster = FirstCluster(image, "", "LOOP       ");
  while (n-- > 0) cluster = FatEntry(image, cluster);
  return cluster;
}

void PointC(const std::string& image, std::uint32_t cluster) {
  SetFirstCluster(image, FindRecordFrom(image, DirectoryStart(image, "A/B"), "C          "), cluster);
}

struct TreeDamage {
  const char* title;
  bool fat32;
  std::function<void(const std::string& image)> damage;
  std::vector<std::string> paths;  // the directories listed, in order
  std::size_t loop_entries;        // what LOOP's section lists
};

// Depth-first order, which is also the order in which Tree creates the directories.
const std::vector<std::string> kAll = {"", "LOOP", "A", "A\\B", "A\\B\\C"};
const std::vector<std::string> kWithoutC = {"", "LOOP", "A", "A\\B"};

// The links outside the volume are chosen below the end-of-chain marks, so they can't pass for a
// normal end. On FAT12, 0xFF0 is cluster 4080, while a 1.44M disk has 2880 sectors in all; on
// FAT32, 0x0FFFFFF0 lies below 0x0FFFFFF8. A chain that loops after its third cluster still gives
// all 42 entries, since each cluster counts once.
const TreeDamage kTreeDamage[] = {
    {"undamaged", false, [](const std::string&) {}, kAll, 42},
    {"chain that loops back to its first cluster", false,
     [](const std::string& i) { SetFatEntry(i, LoopCluster(i, 2), LoopCluster(i, 0)); }, kAll, 42},
    {"chain whose second cluster links to itself", false,
     [](const std::string& i) { SetFatEntry(i, LoopCluster(i, 1), LoopCluster(i, 1)); }, kAll, 32},
    {"chain link to a free cluster", false, [](const std::string& i) { SetFatEntry(i, LoopCluster(i, 0), 0); }, kAll, 16},
    {"chain link outside the volume", false, [](const std::string& i) { SetFatEntry(i, LoopCluster(i, 0), 0xFF0); },
     kAll, 16},
    {"FAT32 chain that loops", true, [](const std::string& i) { SetFatEntry(i, LoopCluster(i, 2), LoopCluster(i, 1)); },
     kAll, 42},
    {"FAT32 chain link outside the volume", true,
     [](const std::string& i) { SetFatEntry(i, LoopCluster(i, 1), 0x0FFFFFF0); }, kAll, 32},
    {"a subdirectory that is itself", false, [](const std::string& i) { PointC(i, FirstCluster(i, "A", "B          ")); },
     kWithoutC, 42},
    {"a subdirectory that is its grandparent", false,
     [](const std::string& i) { PointC(i, FirstCluster(i, "", "A          ")); }, kWithoutC, 42},
    {"a subdirectory that is the root", false, [](const std::string& i) { PointC(i, 0); }, kWithoutC, 42},
    {"FAT32 subdirectory that is the root", true, [](const std::string& i) { PointC(i, LayoutOf(i).root_cluster); },
     kWithoutC, 42},
    {"a subdirectory that is one listed before", false, [](const std::string& i) { PointC(i, LoopCluster(i, 0)); },
     kWithoutC, 42},
    {"first cluster outside the volume", false, [](const std::string& i) { PointC(i, 0xFF0); }, kWithoutC, 42},
    {"FAT32 first cluster outside the volume", true, [](const std::string& i) { PointC(i, 0x0FFFFFF0); }, kWithoutC, 42},
};

TEST(DamagedTreeTest, ListedAsFarAsItCanBeReadAndNeverEnteredTwice) {
  for (const TreeDamage& c : kTreeDamage) {
    SCOPED_TRACE(c.title);
    // The damage is written into the image, so each case builds its own tree.
    TempDir dir;
    const std::string image = Tree(dir, c.fat32);
    c.damage(image);
    RunOptions options;
    options.timeout_seconds = 10;  // a guard against hangs, not a speed target
    const RunResult run = Interpreter("dir A: /s", image, options);
    ASSERT_FALSE(run.timed_out);
    // Damage is not an error for the command: it ends with status 0 and prints no message.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const ListedTree tree = ParseTreeListing(run.out);
    std::vector<std::string> paths;
    for (const ListedDirectory& directory : tree.directories) paths.push_back(directory.path);
    EXPECT_EQ(paths, c.paths);
    ASSERT_GE(tree.directories.size(), 2u);
    EXPECT_EQ(tree.directories[1].entries.size(), c.loop_entries);
    // The closing lines are an empty line, the heading, the totals and the free space.
    ASSERT_EQ(tree.closing.size(), 4u);
    EXPECT_EQ(tree.closing[1], "Total files listed:");
    // The entry that could not be entered is still listed in its directory.
    EXPECT_EQ(tree.directories[3].entries.back().name, "C");
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
