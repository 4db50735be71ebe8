#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"
#include "dialogue/screen_texts.h"

namespace diskcat::testing {
namespace {

namespace fs = std::filesystem;


FakeDiskette CutAfterTheVolumeLine() {
  FakeDiskette disk;
  disk.raw_listing = Lines({"", " Volume in drive A is CUT", " Volume Serial Number is 2EA0-8AF6"});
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

// Where in the run the faulty diskette comes: after it the operator is back at the prompt for
// that place, and the diskette after it is read normally.
struct FaultPlace {
  const char* what;
  const char* before;  // the diskette read before the faulty one; null: the faulty one is the first
  int prompt_row;
  const char* prompt;
};

const FaultPlace kPlaces[] = {
    {"on the first diskette", nullptr, 8, kFirstPrompt},
    {"on a later diskette", "FIRST", 9, kNextPrompt},
};

TEST(ReadFailureFaultsTest, AFaultReturnsToThePromptAndTheNextDisketteIsReadNormally) {
  for (const FaultPlace& place : kPlaces) {
    for (const FaultCase& c : kFaults) {
      SCOPED_TRACE(std::string(c.what) + ", " + place.what);
      std::vector<FakeDiskette> diskettes;
      std::string catalogue;
      if (place.before) {
        diskettes.push_back(Labelled(place.before));
        catalogue = CatalogueOf(place.before);
      }
      const int faulty_listing = static_cast<int>(diskettes.size()) + 1;
      diskettes.push_back(c.faulty);
      diskettes.push_back(Labelled("NEXT"));
      RunHarness run;
      Blocker blocker{c.missing_file, false, {}};
      Arrange(run, blocker, diskettes, faulty_listing);
      run.keyboard.Press(std::string(diskettes.size(), 'C') + "E");
      run.RunProgram();
      EXPECT_EQ(run.File("dirz.udt"), catalogue + CatalogueOf("NEXT"));
      EXPECT_EQ(run.ReadFailureReports(), c.reports);
      ASSERT_EQ(run.screens_at_keys.size(), diskettes.size() + 1);
      const console::ScreenModel& after_fault = run.screens_at_keys[faulty_listing];
      EXPECT_EQ(after_fault.TrimmedRow(place.prompt_row), place.prompt);
      EXPECT_EQ(after_fault.TrimmedRow(7), "") << "the name is forgotten";
      EXPECT_EQ(run.screens_at_keys[faulty_listing + 1].TrimmedRow(7), "[NEXT]");
    }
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
