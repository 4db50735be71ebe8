// `dir A: /s` through the real diskcat-cmd on trees made by mformat, mkfs.fat, mmd and mcopy,
// checked against `mdir -/` on the same image.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

#include "cmd_test_support.h"
#include "fat_images.h"
#include "tree_listing_parse.h"

namespace diskcat::cmd::testing {
namespace {

// Three levels below the root, long names, empty directories, a hidden one, and one directory whose
// records take several clusters.
void AddTree(const TempDir& dir, const std::string& image) {
  // The order of creation matters, because new records are added in directory order and kTreePaths
  // expects the sections in that order.
  AddFile(dir, image, "HELLO.TXT", "hello\n");
  AddFile(dir, image, "Read me first.txt", std::string(1234, 'r'));
  AddDirectory(image, "LETTERS");
  AddFile(dir, image, "LETTERS/MUM.TXT", std::string(120, 'm'));
  AddFile(dir, image, "LETTERS/Letter to grandma.txt", std::string(500, 'g'));
  AddDirectory(image, "LETTERS/OLD");
  AddFile(dir, image, "LETTERS/OLD/1995.TXT", std::string(10, 'o'));
  AddDirectory(image, "LETTERS/OLD/DEEPER");
  AddFile(dir, image, "LETTERS/OLD/DEEPER/NOTE.TXT", "abc");
  AddDirectory(image, "Long directory name");
  AddFile(dir, image, "Long directory name/A file with a long name.doc", std::string(2000, 'd'));
  AddDirectory(image, "Long directory name/Empty one");
  AddDirectory(image, "EMPTY");
  AddDirectory(image, "SECRET");
  AddFile(dir, image, "SECRET/PLANS.TXT", "plans");
  // Just the directory is made hidden, not the file in it. PLANS.TXT stays out of a default
  // listing because its directory isn't entered.
  Tool({"mattrib", "-i", image, "+h", "::SECRET"});
  // With "." and ".." this makes 42 records, which need three clusters where a cluster is one
  // sector. The file sizes run from 0 to 39 bytes, 780 in all.
  AddDirectory(image, "MANY");
  for (int i = 0; i < 40; ++i) AddFile(dir, image, "MANY/FILE" + std::to_string(i) + ".TXT", std::string(i, 'x'));
}

// Paths are built from short names, so "Long directory name" appears as LONGDI~1. SECRET is
// missing because it is hidden.
const std::vector<std::string> kTreePaths = {"",
                                             "LETTERS",
                                             "LETTERS\\OLD",
                                             "LETTERS\\OLD\\DEEPER",
                                             "LONGDI~1",
                                             "LONGDI~1\\EMPTYO~1",
                                             "EMPTY",
                                             "MANY"};

struct TreeImage {
  const char* title;
  std::function<std::string(const TempDir&)> make;
};

const TreeImage kTreeImages[] = {
    {"1.44M FAT12 by mformat", [](const TempDir& d) { return MakeWithMformat(d, "a.img", 1440, {"-v", "TREE"}); }},
    {"FAT16 by mkfs.fat", [](const TempDir& d) { return MakeWithMkfs(d, "b.img", 20000, {"-F", "16", "-n", "TREE"}); }},
    {"FAT32 by mkfs.fat, one sector a cluster",
     [](const TempDir& d) { return MakeWithMkfs(d, "c.img", 40000, {"-F", "32", "-s", "1", "-n", "TREE"}); }},
};

// Gives the tree from mdir as the default listing should show it.
std::vector<MdirDirectory> MdirWithoutHidden(const std::string& image) {
  std::vector<MdirDirectory> shown;
  for (MdirDirectory& directory : MdirTree(image)) {
    // This drops the section of SECRET and would drop those of directories below it.
    if (directory.path.find("/SECRET") != std::string::npos) continue;
    // The root still has an entry for SECRET, which must go as well, or the root would have one
    // entry more than the listing.
    std::erase_if(directory.entries, [](const MdirEntry& e) { return e.name == "SECRET"; });
    shown.push_back(directory);
  }
  return shown;
}

// Compares one directory's section. The caller has to pair the sections up, since the paths are
// not compared here.
void ExpectSameTree(const ListedDirectory& ours, const MdirDirectory& theirs) {
  ASSERT_EQ(ours.entries.size(), theirs.entries.size()) << ours.path;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < ours.entries.size(); ++i) {
    EXPECT_EQ(ours.entries[i].name, theirs.entries[i].name) << ours.path;
    EXPECT_EQ(ours.entries[i].extension, theirs.entries[i].extension) << ours.path;
    EXPECT_EQ(ours.entries[i].size, theirs.entries[i].size) << ours.path << " " << theirs.entries[i].name;
    EXPECT_EQ(ours.entries[i].long_name, theirs.entries[i].long_name) << ours.path;
    // An entry without a size, such as a directory, adds nothing to the bytes, though it does
    // count as a file in the count line.
    bytes += ours.entries[i].size.value_or(0);
  }
  char count[64];
  std::snprintf(count, sizeof count, "%9zu file(s)%15llu bytes", ours.entries.size(),
                static_cast<unsigned long long>(bytes));
  // The format above puts no commas in the number, so it matches the listing just below 1,000
  // bytes. LETTERS with 120 + 500 = 620 bytes is checked this way; the root with 6 + 1234 = 1,240
  // is not.
  if (bytes < 1000) {
    EXPECT_EQ(ours.count_line, count) << ours.path;
  }
}

TEST(DirTreeTest, EveryDirectoryMatchesMdirDepthFirstInDirectoryOrder) {
  for (const TreeImage& c : kTreeImages) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string image = c.make(dir);
    AddTree(dir, image);
    const RunResult run = Interpreter("dir A: /s", image);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const ListedTree ours = ParseTreeListing(run.out);
    const std::vector<MdirDirectory> theirs = MdirWithoutHidden(image);
    std::vector<std::string> paths;
    for (const ListedDirectory& directory : ours.directories) paths.push_back(directory.path);
    EXPECT_EQ(paths, kTreePaths);
    // The loop below indexes both vectors, so their sizes must agree first.
    ASSERT_EQ(ours.directories.size(), theirs.size());
    std::uint64_t files = 0;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      ExpectSameTree(ours.directories[i], theirs[i]);
      files += ours.directories[i].entries.size();
    }
    // Directories count too, "." and ".." with them; 6+1234 + 120+500 + 10 + 3 + 2000 + 0+1+...+39 bytes.
    EXPECT_EQ(files, 6 + 5 + 4 + 3 + 4 + 2 + 2 + 42u);
    // The free space must be the same line that the listing without /s ends with.
    const std::string free_line = ListingLines(Interpreter("dir A:", image).out).back();
    EXPECT_EQ(ours.closing, (std::vector<std::string>{"", "Total files listed:",
                                                      "       68 file(s)          4,653 bytes", free_line}));
  }
}

TEST(DirTreeTest, SlashAListsAndEntersHiddenDirectoriesAsMdirAShows) {
  for (const TreeImage& c : kTreeImages) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string image = c.make(dir);
    AddTree(dir, image);
    RunOptions options;
    options.env["DIRCMD"] = "/S /A";
    const RunResult run = Interpreter("dir A:", image, options);
    ASSERT_EQ(run.status, 0) << run.err;
    // This run gets no DIRCMD, so the switches on the command line alone must give the same bytes.
    EXPECT_EQ(Interpreter("dir A: /s /a", image).out, run.out);
    const ListedTree ours = ParseTreeListing(run.out);
    const std::vector<MdirDirectory> theirs = MdirTree(image);
    std::vector<std::string> paths;
    for (const ListedDirectory& directory : ours.directories) paths.push_back(directory.path);
    std::vector<std::string> expected = kTreePaths;
    // SECRET was created just before MANY, the last path, so it is inserted in front of it.
    expected.insert(expected.end() - 1, "SECRET");
    EXPECT_EQ(paths, expected);
    ASSERT_EQ(ours.directories.size(), theirs.size());
    for (std::size_t i = 0; i < theirs.size(); ++i) ExpectSameTree(ours.directories[i], theirs[i]);
    options.env["DIRCMD"] = "/S /A";
    // /-a cancels the /A from DIRCMD but leaves its /S in force, so the result is the default
    // tree.
    EXPECT_EQ(Interpreter("dir A: /-a", image, options).out, Interpreter("dir A: /s", image).out);
  }
}

TEST(DirTreeTest, TheRootPartIsDirAWithoutTheFreeLine) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440, {"-v", "TREE"});
  AddTree(dir, image);
  const std::string root_only = Interpreter("dir A:", image).out;
  const std::string tree = Interpreter("dir A: /s", image).out;
  // The output ends with a line break at size - 2. Searching back from size - 3 skips it and finds
  // the break before the last line; adding 2 gives the start of the free line.
  const std::size_t free_line = root_only.rfind("\r\n", root_only.size() - 3) + 2;
  EXPECT_EQ(tree.substr(0, free_line), root_only.substr(0, free_line));
  // Where the plain listing has its free line, the tree goes on with an empty line.
  EXPECT_EQ(tree.substr(free_line, 2), "\r\n");
  // The same free line then closes the tree listing, byte for byte.
  EXPECT_EQ(tree.substr(tree.size() - (root_only.size() - free_line)), root_only.substr(free_line));
}

TEST(DirTreeTest, DircmdAndTheCommandLineChooseTheTree) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440, {"-v", "TREE"});
  AddTree(dir, image);
  const std::string root_only = Interpreter("dir A:", image).out;
  const std::string tree = Interpreter("dir A: /s", image).out;
  // Expected output is one of two listings made beforehand without DIRCMD, so each case just says
  // which of them it must equal.
  const struct {
    const char* command;
    const char* dircmd;
    bool whole_tree;
  } cases[] = {
      {"dir A: /S", "", true},        {"DIR a: /s", "", true},       {"dir A:/s", "", true},
      {"dir A:", "/S", true},         {"dir A:", "/p /s /o:n", true}, {"dir A: /-S", "/S", false},
      {"dir A: /-s /s", "/S", true},  {"dir A:", "/W /P", false},     {"dir A:>nul", "", false},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.env["DIRCMD"] = c.dircmd;
    const RunResult run = Interpreter(c.command, image, options);
    EXPECT_EQ(run.status, 0) << c.command << " DIRCMD=" << c.dircmd;
    // Redirected output doesn't reach run.out, so the status is all that is checked for that case.
    if (std::string(c.command).find('>') != std::string::npos) continue;
    EXPECT_EQ(run.out, c.whole_tree ? tree : root_only) << c.command << " DIRCMD=" << c.dircmd;
  }
}

TEST(DirTreeTest, ASwitchDirDoesNotKnowIsRefused) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  const RunResult run = Interpreter("dir A: /w", image);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Invalid switch - /w\r\n");
  // The switch is refused before any part of the listing is printed.
  EXPECT_EQ(run.out, "");
}

TEST(DirTreeTest, AnEmptyRootListsFileNotFoundAsWithoutTheSwitch) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440, {"-v", "EMPTY"});
  // An empty root has no totals at the end even with /s, so the two outputs are equal.
  EXPECT_EQ(Interpreter("dir A: /s", image).out, Interpreter("dir A:", image).out);
  EXPECT_EQ(ListingLines(Interpreter("dir A: /s", image).out).back(), "File not found");
}

TEST(DirTreeTest, ATreeListingThatCannotBeWrittenWholeIsTakenBack) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  ASSERT_EQ(::mkdir(dir.File("files").c_str(), 0755), 0);
  // A single mcopy command takes all 200 files, which saves starting the tool once for each file.
  // The files are empty, so they use up directory records but no data clusters of the disk.
  std::vector<std::string> copy = {"mcopy", "-i", image};
  for (int i = 0; i < 200; ++i) {
    copy.push_back(dir.File("files/F" + std::to_string(i)));
    WriteFile(copy.back(), "");
  }
  // Holds the place of the target, which the loop below replaces for each directory.
  copy.push_back("");
  for (int d = 0; d < 8; ++d) {
    AddDirectory(image, "D" + std::to_string(d));
    copy.back() = "::D" + std::to_string(d) + "/";
    Tool(copy);
  }
  // The listing must be longer than one block for the failure to come in the middle of it. Eight
  // directories with 202 entries each, "." and ".." included, give 1,616 entry lines.
  ASSERT_GT(Interpreter("dir A: /s", image).out.size(), 64u * 1024) << "more than one block of output";
  RunOptions options;
  options.cwd = dir.path();
  // Well below the size checked above, so the file can't take the whole listing.
  options.file_size_limit = 30000;
  const RunResult run = Interpreter("dir A: /s >list.txt", image, options);
  EXPECT_EQ(run.status, 1);
  // Going over the file size limit raises SIGXFSZ, which ends a process by default. The program
  // has to survive it to report the error and empty the file.
  EXPECT_FALSE(run.signalled);
  EXPECT_EQ(run.err, "Insufficient disk space\r\n");
  EXPECT_EQ(ReadFile(dir.File("list.txt")), "");
}

TEST(DirTreeTest, NestingStopsThirtyTwoLevelsDown) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  std::string path;
  // Two levels more than are entered: D33 has to be listed without a section of its own, and D34
  // lies inside it. Each directory is made before the one below it, as the path grows by one name
  // a turn.
  for (int level = 1; level <= 34; ++level) {
    path += (level > 1 ? "/" : "") + std::string("D") + std::to_string(level);
    AddDirectory(image, path);
  }
  const ListedTree tree = ParseTreeListing(Interpreter("dir A: /s", image).out);
  ASSERT_EQ(tree.directories.size(), 33u);  // the root and 32 levels below it
  std::string deepest;
  for (int level = 1; level <= 32; ++level) deepest += (level > 1 ? "\\" : "") + std::string("D") + std::to_string(level);
  EXPECT_EQ(tree.directories.back().path, deepest);
  // The three entries are ".", ".." and D33.
  ASSERT_EQ(tree.directories.back().entries.size(), 3u);
  EXPECT_EQ(tree.directories.back().entries[2].name, "D33") << "listed, but not entered";
}

}  // namespace
}  // namespace diskcat::cmd::testing
