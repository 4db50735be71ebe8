/*
 * Runs the shortest sessions from start to exit: leaving at the first prompt, and cataloguing one
 * diskette before leaving. They pin down the screen texts, the exact catalogue bytes and which
 * working files remain.
 */
#include <gtest/gtest.h>

#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

TEST(RunCatalogueTest, ExitAtTheFirstPromptLeavesAnEmptyCatalogueAndAOneLinePreviousListing) {
  RunHarness run;
  run.keyboard.Press("xE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), "");
  // The previous listing is a single empty line at this point, not an empty file.
  EXPECT_EQ(run.File("diry.txt"), "\r\n");
  EXPECT_FALSE(run.Exists("dirx.txt"));
  // The screen mode command is the only one run, so the ignored x did not start a listing.
  EXPECT_EQ(run.Commands(), (std::vector<std::string>{"mode co80"}));
}

TEST(RunCatalogueTest, FirstPromptShowsItsTextsAtTheirRowsInBrightGreen) {
  RunHarness run;
  run.keyboard.Press("E");
  run.RunProgram();
  const console::ScreenModel& shown = run.screens_at_keys.at(0);
  EXPECT_EQ(shown.TrimmedRow(8), "......Insert diskette into Drive A: and Press C to Continue.");
  EXPECT_EQ(shown.TrimmedRow(10), "......Press E to EXIT.");
  EXPECT_EQ(shown.At(8, 1).attr, 0x0A);
}

TEST(RunCatalogueTest, OneDisketteCataloguedThenExitLeavesOnlyTheCatalogue) {
  RunHarness run;
  run.interpreter.disk.label = "MYDISK";
  run.keyboard.Press("CE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"),
            "[MYDISK]\r\nHELLO    TXT             6 12-20-26  10:47p\r\n"
            "        1 file(s)              6 bytes\r\n"
            "                       1,456,640 bytes free\r\n");
  // After a catalogued diskette both working files are gone at exit, whereas leaving at the first
  // prompt keeps diry.txt.
  EXPECT_FALSE(run.Exists("dirx.txt"));
  EXPECT_FALSE(run.Exists("diry.txt"));
  EXPECT_EQ(run.ReadFailureReports(), 0);
}

}  // namespace
}  // namespace diskcat::testing
