#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

namespace fs = std::filesystem;

const char kFirstPrompt[] = "......Insert diskette into Drive A: and Press C to Continue.";
const char kNextPrompt[] = "......Insert next diskette into Drive A: and Press C to Continue.";

FakeDiskette CutAfterTheVolumeLine() {
  FakeDiskette disk;
  disk.raw_listing = Lines({"", " Volume in drive A is CUT", " Volume Serial Number is 2EA0-8AF6"});
  return disk;
}

FakeDiskette Unreadable() {
  FakeDiskette disk;
  disk.readable = false;
  return disk;
}

// Takes a file away, or puts a directory in its place, and later puts the file back.
struct Blocker {
  std::string name;  // empty: nothing to block
  bool by_directory = false;
  std::string content;
  void Block(const RunHarness& run) {
    content = run.File(name);
    fs::remove(name);
    if (by_directory) fs::create_directory(name);
  }
  void Restore(const RunHarness& run) {
    fs::remove(name);
    run.WriteFile(name, content);
  }
};

struct FaultCase {
  const char* what;
  FakeDiskette faulty;  // the diskette read when the fault strikes
  // Breaks the working files before the faulty diskette's listing, and mends them before the next.
  std::string missing_file;
  int reports;
};

const FaultCase kFaults[] = {
    {"master catalogue missing", Labelled("SECOND"), "master.cat", 1},
    {"listing cut short after the volume line", CutAfterTheVolumeLine(), "", 1},
    {"unreadable diskette", Unreadable(), "", 3},
};

void Arrange(RunHarness& run, Blocker& blocker, const std::vector<FakeDiskette>& diskettes, int faulty_listing) {
  InsertInTurn(run.interpreter, diskettes);
  run.interpreter.before_listing = [&, insert = run.interpreter.before_listing, faulty_listing](int listing) {
    insert(listing);
    if (blocker.name.empty()) return;
    if (listing == faulty_listing) blocker.Block(run);
    if (listing == faulty_listing + 1) blocker.Restore(run);
  };
}

TEST(ReadFailureFaultsTest, AFaultOnALaterDisketteReturnsToTheNextPromptAndTheNextDisketteIsReadNormally) {
  for (const FaultCase& c : kFaults) {
    RunHarness run;
    Blocker blocker{c.missing_file, false, {}};
    Arrange(run, blocker, {Labelled("FIRST"), c.faulty, Labelled("THIRD")}, 2);
    run.keyboard.Press("CCCE");
    run.RunProgram();
    EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST") + CatalogueOf("THIRD")) << c.what;
    EXPECT_EQ(run.ReadFailureReports(), c.reports) << c.what;
    ASSERT_EQ(run.screens_at_keys.size(), 4u) << c.what;
    const ScreenModel& after_fault = run.screens_at_keys[2];
    EXPECT_EQ(after_fault.TrimmedRow(9), kNextPrompt) << c.what;
    EXPECT_EQ(after_fault.TrimmedRow(7), "") << c.what << ": the name is forgotten";
    EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(7), "[THIRD]") << c.what;
  }
}

TEST(ReadFailureFaultsTest, AFaultOnTheFirstDisketteReturnsToTheFirstPromptAndTheNextDisketteIsReadNormally) {
  for (const FaultCase& c : kFaults) {
    RunHarness run;
    Blocker blocker{c.missing_file, false, {}};
    Arrange(run, blocker, {c.faulty, Labelled("SECOND")}, 1);
    run.keyboard.Press("CCE");
    run.RunProgram();
    EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("SECOND")) << c.what;
    EXPECT_EQ(run.ReadFailureReports(), c.reports) << c.what;
    ASSERT_EQ(run.screens_at_keys.size(), 3u) << c.what;
    EXPECT_EQ(run.screens_at_keys[1].TrimmedRow(8), kFirstPrompt) << c.what;
    EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(7), "[SECOND]") << c.what;
  }
}

TEST(ReadFailureFaultsTest, AnOutputCatalogueThatCannotBeReadIsOneFailedReadOfThatDiskette) {
  RunHarness run;
  Blocker blocker{"dirz.udt", true, {}};
  Arrange(run, blocker, {Labelled("FIRST"), Labelled("SECOND"), Labelled("THIRD")}, 2);
  run.keyboard.Press("CCCE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST") + CatalogueOf("THIRD"));
  EXPECT_EQ(run.ReadFailureReports(), 1);
  ASSERT_EQ(run.screens_at_keys.size(), 4u);
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(7), "");
  EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(7), "[THIRD]");
}

TEST(ReadFailureFaultsTest, ExitAtTheFirstPromptAfterAFailedReadLeavesTheEmptyListingBehind) {
  RunHarness run;
  run.interpreter.disk.readable = false;
  run.keyboard.Press("CE");
  run.RunProgram();
  EXPECT_TRUE(run.Exists("dirx.txt"));
  EXPECT_EQ(run.File("dirx.txt"), "");
  EXPECT_EQ(run.File("diry.txt"), "\r\n");
  EXPECT_EQ(run.File("dirz.udt"), "");
}

}  // namespace
}  // namespace diskcat::testing
