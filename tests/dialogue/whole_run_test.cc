/*
 * Runs the whole program against a scripted command interpreter and keyboard, then checks what the
 * run left behind. Diskettes, earlier files and keys have to be set up before RunProgram, because
 * the run from first prompt to exit happens inside that call. Afterwards screens_at_keys holds one
 * screen per key in the order pressed, so index 1 is what stood on the screen when the second key
 * was taken. The other evidence is the output catalogue dirz.udt, the bells rung and the commands
 * issued.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"
#include "dialogue/screen_texts.h"

namespace diskcat::testing {
namespace {

using namespace std::chrono_literals;


// Matches the command text exactly, redirection included, so a differently spelled command counts
// as zero.
int Count(const std::vector<std::string>& commands, const std::string& command) {
  return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

// The first two C keys catalogue FIRST and SECOND, the third reads the repeated diskette, the
// fourth dismisses the dialog and E exits. Both ways of noticing a repeat must end alike: two
// appends, not three, and the repeated diskette named as the last one read.
TEST(WholeRunTest, ADisketteInsertedAgainMeetsTheAlreadyProcessedDialogAndIsNotAppended) {
  const struct {
    const char* what;
    const char* third;      // the diskette inserted after FIRST and SECOND
    const char* last_read;  // named on the prompt after the dialog
  } cases[] = {
      {"the same diskette again at once", "SECOND", "[SECOND]"},
      {"an earlier diskette, found in the output catalogue", "FIRST", "[FIRST]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness run;
    InsertInTurn(run.interpreter, {Labelled("FIRST"), Labelled("SECOND"), Labelled(c.third)});
    run.keyboard.Press("CCCCE");
    run.RunProgram();

    EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST") + CatalogueOf("SECOND"));
    ASSERT_EQ(run.screens_at_keys.size(), 5u);
    EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(15), std::string(16, ' ') + "!!!! This disk has already been processed !!!!");
    EXPECT_EQ(run.screens_at_keys[4].TrimmedRow(7), c.last_read);
    EXPECT_EQ(run.Bells().size(), 4u) << "three next-diskette prompts and the dialog, no same-diskette message";
    EXPECT_EQ(Count(run.Commands(), "copy dirz.udt + dirx.txt dirz.udt>nul"), 2);
    EXPECT_EQ(run.ReadFailureReports(), 0);
    EXPECT_TRUE(run.Exists("dirz.udt"));
    EXPECT_FALSE(run.Exists("dirx.txt"));
    EXPECT_FALSE(run.Exists("diry.txt"));
  }
}

// The single bell belongs to the next-diskette prompt, so the first prompt must stay silent. The
// rows array starts at screen row 5, hence the index row - 5.
TEST(WholeRunTest, TheNextDisketteScreenNamesTheLastDiskAndRingsBelowRowEight) {
  RunHarness run;
  run.interpreter.disk.label = "MYDISK";
  run.keyboard.Press("CE");
  run.RunProgram();

  ASSERT_EQ(run.screens_at_keys.size(), 2u);
  const console::ScreenModel& shown = run.screens_at_keys[1];
  const std::string rows[] = {"Last Disk Read......", "", "[MYDISK]", "", kNextPrompt, "", "......Press E to EXIT."};
  for (int row = 5; row <= 11; ++row) EXPECT_EQ(shown.TrimmedRow(row), rows[row - 5]) << "row " << row;
  EXPECT_EQ(shown.TrimmedRow(4), "");
  EXPECT_EQ(shown.At(9, 1).attr, 0x0A);
  ASSERT_EQ(run.Bells().size(), 1u);
  EXPECT_EQ(run.Bells()[0].row, 9);
  EXPECT_EQ(run.Bells()[0].column, 1);
}

// Eight keys give eight screens: x, NUL, blank and C are taken at the first prompt, then Z, c,
// return and e at the next one. Small letters answer like capitals. The explicit length 4 keeps
// the NUL in the string, which would otherwise end after x.
TEST(WholeRunTest, KeysOtherThanTheListedLettersAreIgnoredAtThePrompts) {
  RunHarness run;
  InsertInTurn(run.interpreter, {Labelled("FIRST"), Labelled("SECOND")});
  run.keyboard.Press(std::string("x\0 C", 4) + "Zc" + "\r" + "e");
  run.RunProgram();

  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST") + CatalogueOf("SECOND"));
  ASSERT_EQ(run.screens_at_keys.size(), 8u);
  for (int key = 0; key < 4; ++key) EXPECT_EQ(run.screens_at_keys[key].TrimmedRow(8), kFirstPrompt) << "key " << key;
  for (int key = 4; key < 8; ++key) EXPECT_EQ(run.screens_at_keys[key].TrimmedRow(9), kNextPrompt) << "key " << key;
  EXPECT_EQ(run.interpreter.listings(), 2);
}

// The C arrives one second into the start pause, while the temp files message is still up and no
// first prompt has been drawn. It must serve as the answer to that prompt, leaving only E to be
// asked for.
TEST(WholeRunTest, CDuringTheStartPauseCutsItShortAndAnswersTheFirstPrompt) {
  RunHarness run;
  run.interpreter.disk.label = "MYDISK";
  run.keyboard.PressAt(1s, 'C');
  run.keyboard.Press("E");
  run.RunProgram();

  ASSERT_EQ(run.screens_at_keys.size(), 2u);
  EXPECT_EQ(run.screens_at_keys[0].TrimmedRow(11), "Creating temp files for program use......");
  EXPECT_EQ(run.screens_at_keys[0].TrimmedRow(10), "");
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("MYDISK"));
  // From the key on: the 3-second showing of the listing and the 2-second pause before appending.
  ASSERT_EQ(run.Bells().size(), 1u);
  // The bound is the key's own tick plus 55 ticks for 3 seconds, 36 for 2 seconds and one for
  // rounding. Sitting out the whole start pause would put the bell about 18 ticks later and break
  // it.
  EXPECT_LE(Ticks(run.Bells()[0].at), Ticks(1s) + 55 + 36 + 1) << "the 36-tick start pause was cut short";
}

// Keeping an earlier catalogue is done before the run, by the program's start checks.
TEST(WholeRunTest, TheRunStartsWithAnEmptyCatalogueWhateverItHeld) {
  RunHarness run;
  // E at the first prompt leaves before any diskette is read, so the old contents can only have
  // been cleared by the start of the run.
  run.WriteFile("dirz.udt", CatalogueOf("OLD"));
  run.keyboard.Press("E");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), "");
  EXPECT_EQ(run.ReadFailureReports(), 0);
}

// C reads the diskette, S skips it at the dialog and E leaves. Row 10 still shows the processing
// text under the dialog, so the dialog must not clear the screen first.
TEST(WholeRunTest, AFirstDisketteInTheMasterCatalogueIsAskedAboutOverTheProcessingScreen) {
  RunHarness run(Lines({"[MYDISK]"}));
  run.interpreter.disk.label = "MYDISK";
  run.keyboard.Press("CSE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 3u);
  const console::ScreenModel& dialog = run.screens_at_keys[1];
  EXPECT_EQ(dialog.TrimmedRow(10), "......Processing Disk Information......");
  EXPECT_EQ(dialog.TrimmedRow(15), std::string(14, ' ') + "!!!! MASTER.CAT Already contains Volume Name !!!!");
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(7), "[MYDISK]") << "skipped: still named on the next prompt";
  EXPECT_EQ(run.File("dirz.udt"), "");
}

// R takes the typed label, and the diskette is then listed a second time without another C. The
// second listing carries NEWNAME, which the master lacks, so it is appended with no further
// question.
TEST(WholeRunTest, AFirstDisketteRenamedAtTheMasterDialogIsReadAgainUnderItsNewName) {
  RunHarness run(Lines({"[MYDISK]"}));
  run.interpreter.disk.label = "MYDISK";
  run.interpreter.typed_labels = {"NEWNAME"};
  run.keyboard.Press("CRE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("NEWNAME"));
  EXPECT_EQ(run.interpreter.listings(), 2);
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(7), "[NEWNAME]");
}

// The order matters: the listing has to exist before it is copied or appended, and the two working
// files are deleted only after the last use of them, once the screen mode is reset.
TEST(WholeRunTest, ADisketteIsCopiedAsideThenAppendedAndTheExitTidiesUp) {
  RunHarness run;
  run.interpreter.disk.label = "MYDISK";
  run.keyboard.Press("CE");
  run.RunProgram();
  EXPECT_EQ(run.Commands(), (std::vector<std::string>{"dir A:>dirx.txt", "copy dirx.txt diry.txt>nul",
                                                      "copy dirz.udt + dirx.txt dirz.udt>nul", "mode co80",
                                                      "del dirx.txt>nul", "del diry.txt>nul"}));
}

// Without a volume line there is no name to catalogue under, so nothing is appended and row 7 of
// the next prompt, where the name would stand, stays blank. This does not count as a read failure.
TEST(WholeRunTest, AFirstListingWithoutAVolumeLineIsNotAppended) {
  RunHarness run;
  run.interpreter.disk.raw_listing = Lines({"", "NOT A VOLUME LINE", "FILE1", "FILE2"});
  run.keyboard.Press("CE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), "");
  EXPECT_EQ(run.screens_at_keys.at(1).TrimmedRow(7), "");
  EXPECT_EQ(run.ReadFailureReports(), 0);
}

// C catalogues FIRST, C reads SECOND, O accepts it, C reads THIRD, S skips it and E exits. If the
// O carried over, THIRD would be appended unasked and the S would meet a prompt instead of the
// dialog.
TEST(WholeRunTest, AnOverwriteAnswerHoldsForOneDisketteOnly) {
  RunHarness run(Lines({"[SECOND]", "[THIRD]"}));
  InsertInTurn(run.interpreter, {Labelled("FIRST"), Labelled("SECOND"), Labelled("THIRD")});
  run.keyboard.Press("CCOCSE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST") + CatalogueOf("SECOND"));
  ASSERT_EQ(run.screens_at_keys.size(), 6u);
  const std::string warning = std::string(14, ' ') + "!!!! MASTER.CAT Already contains Volume Name !!!!";
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(15), warning) << "SECOND";
  EXPECT_EQ(run.screens_at_keys[4].TrimmedRow(15), warning) << "THIRD is asked about again";
}

}  // namespace
}  // namespace diskcat::testing
