/*
 * Runs whole cataloguing sessions with an unlabelled diskette and checks the question it raises,
 * which A answers by labelling and S by skipping. Each test scripts its keys as one string, runs
 * the program to its end, then compares captured screens, files left on disk and the count of
 * listings. Entry k of screens_at_keys is the screen at the moment key k (from 0) was typed, so it
 * shows the effect of the keys before it.
 */
#include <gtest/gtest.h>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"
#include "dialogue/screen_texts.h"

namespace diskcat::testing {
namespace {

const char kNoLabelChoice[] = "Press A to assign volume name or S to skip this Disk.";

TEST(NoLabelDialogTest, TheDialogFollowsTheProcessingLineAndIgnoresOtherKeys) {
  RunHarness run;
  run.interpreter.disk.label.reset();
  // C reads the diskette, x and S (keys 1 and 2) both meet the dialog, 1 is ignored at the prompt
  // and E ends the run, which makes five screens.
  run.keyboard.Press("CxS1E");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 5u);
  for (int key : {1, 2}) {
    const console::ScreenModel& shown = run.screens_at_keys[key];
    EXPECT_EQ(shown.TrimmedRow(10), "......Processing Disk Information......") << "key " << key;
    EXPECT_EQ(shown.TrimmedRow(11), "") << "key " << key;
    EXPECT_EQ(shown.TrimmedRow(12), kNoLabelQuestion) << "key " << key;
    EXPECT_EQ(shown.TrimmedRow(13), kNoLabelChoice) << "key " << key;
  }
  EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(5), "Last Disk Read......") << "x ignored, S skipped";
}

TEST(NoLabelDialogTest, AssigningALabelReadsTheDisketteTwiceMoreAndAppendsOnlyTheSecondRead) {
  RunHarness run;
  run.interpreter.disk.label.reset();
  run.interpreter.typed_labels = {"NEWLABEL"};
  run.keyboard.Press("CaE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("NEWLABEL"));
  // One listing finds the missing label and two follow the labelling, yet dirz.udt holds a single
  // entry, so one of those two reads must not append.
  EXPECT_EQ(run.interpreter.listings(), 3);
  EXPECT_EQ(run.screens_at_keys.at(2).TrimmedRow(7), "[NEWLABEL]");
  EXPECT_EQ(run.ReadFailureReports(), 0);
}

TEST(NoLabelDialogTest, SkippingDeletesTheListingAndLeavesTheLastDiskLineEmpty) {
  RunHarness run;
  run.interpreter.disk.label.reset();
  bool listing_there_at_exit_key = true;
  // Assigning on_key replaces the harness's own recorder, so the old handler is captured by value
  // and called first; without it screens_at_keys would stay empty. The flag is overwritten at each
  // key and ends with the value seen at E.
  run.keyboard.on_key = [&, record = run.keyboard.on_key] {
    record();
    listing_there_at_exit_key = run.Exists("dirx.txt");
  };
  run.keyboard.Press("CsE");
  run.RunProgram();
  EXPECT_FALSE(listing_there_at_exit_key);
  ASSERT_EQ(run.screens_at_keys.size(), 3u);
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(5), "Last Disk Read......");
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(7), "");
  EXPECT_EQ(run.File("dirz.udt"), "");
}

TEST(NoLabelDialogTest, AnUnlabelledLaterDisketteIsLabelledAndAppendedOnce) {
  RunHarness run;
  FakeDiskette unlabelled;
  unlabelled.label.reset();
  // The first diskette, then an unlabelled one that keeps the name typed for it.
  run.interpreter.before_listing = [&](int listing) {
    // The diskette is swapped only before listings 1 and 2. Putting the unlabelled one in again
    // before listing 3 would wipe out the label just typed for it.
    if (listing == 1) run.interpreter.disk = Labelled("FIRST");
    if (listing == 2) run.interpreter.disk = unlabelled;
  };
  run.interpreter.typed_labels = {"NEWLABEL"};
  run.keyboard.Press("CCAE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 4u);
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(2), kNoLabelQuestion) << "on the screen the check cleared";
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(3), kNoLabelChoice);
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST") + CatalogueOf("NEWLABEL"));
  // One listing for FIRST plus three for the unlabelled diskette: the check, then two after
  // labelling.
  EXPECT_EQ(run.interpreter.listings(), 4);
  EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(7), "[NEWLABEL]");
}

TEST(NoLabelDialogTest, SkippingAfterALabelThatWasNotGivenLeavesLaterDiskettesInCatalogueForm) {
  RunHarness run;
  FakeDiskette unlabelled;
  unlabelled.label.reset();
  // The operator asks to label, types no label, and then skips the still unlabelled diskette.
  InsertInTurn(run.interpreter, {unlabelled, unlabelled, Labelled("GAMES")});
  run.keyboard.Press("CASCCCE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("GAMES")) << "a raw listing was appended";
  // Screen 5 follows the C keys at 3 and 4, so GAMES has been read a second time by then. The
  // substr call drops the first 16 columns and throws if the row is shorter than that.
  EXPECT_EQ(run.screens_at_keys.at(5).TrimmedRow(15).substr(16), "!!!! This disk has already been processed !!!!");
}

}  // namespace
}  // namespace diskcat::testing
