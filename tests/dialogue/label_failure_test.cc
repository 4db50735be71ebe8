/*
 * Runs the program with a "Label A:" command that fails and checks that its message stays on the
 * screen until a fresh key, after which the dialog that offered the label returns. The last test
 * lets the command succeed and expects no extra key. The harness records one screen for each key,
 * so positions in the key script serve as screen indexes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"
#include "dialogue/screen_texts.h"

namespace diskcat::testing {
namespace {

const char kWriteFailure[] = "Write protect error writing drive A";

// The first row that shows `text`, or 0.
int RowOf(const console::ScreenModel& shown, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (shown.TrimmedRow(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

FakeDiskette Unlabelled() { return FakeDiskette{}; }

struct LabelPlace {
  const char* what;
  std::vector<FakeDiskette> diskettes;
  std::string master;
  std::string keys;         // typed in turn; one of them answers the label's failure
  std::size_t failure_key;  // which one
  std::string row_after;    // a text of the dialog shown again at the key after it
};

TEST(LabelFailureTest, TheInterpretersMessageStaysUntilAKeyAndTheDialogGoesOn) {
  // In "CCRxCE" the first C catalogues FIRST, the second finds it already processed, R asks for
  // the label, x at index 3 leaves the failure, C continues and E ends the run.
  const LabelPlace places[] = {
      {"no-label dialog", {Unlabelled()}, "", "CAxSE", 2,
       "This Disk has no label.  Would you like to assign one now?"},
      {"master catalogue rename", {Labelled("FIRST")}, Lines({"[FIRST]"}), "CRxSE", 2,
       "then press O to overwrite or S to skip this disk or R to rename."},
      {"already-processed rename", {Labelled("FIRST")}, "", "CCRxCE", 3, "or press C to continue."},
  };
  for (const LabelPlace& c : places) {
    RunHarness run(c.master);
    InsertInTurn(run.interpreter, c.diskettes);
    // The entry lasts for the whole run, so a second attempt to label would fail too.
    run.interpreter.outcomes["Label A:"] = {1, kWriteFailure};
    run.keyboard.Press(c.keys);
    run.RunProgram();

    ASSERT_EQ(run.screens_at_keys.size(), c.keys.size()) << c.what;
    const console::ScreenModel& waiting = run.screens_at_keys[c.failure_key];
    const int message_row = RowOf(waiting, kWriteFailure);
    ASSERT_NE(message_row, 0) << c.what;
    EXPECT_EQ(waiting.TrimmedRow(message_row + 1), kLabelNotWritten) << c.what;
    const console::ScreenModel& after = run.screens_at_keys[c.failure_key + 1];
    EXPECT_NE(RowOf(after, c.row_after), 0) << c.what << ": the dialog is shown again after the key";
    EXPECT_EQ(RowOf(after, kLabelNotWritten), 0) << c.what;
  }
}

// A key typed ahead, while the label command ran or before, does not dismiss the failure unseen.
TEST(LabelFailureTest, AKeyTypedBeforeTheFailureAppearedDoesNotDismissIt) {
  RunHarness run;
  run.interpreter.disk = Unlabelled();
  run.interpreter.outcomes["Label A:"] = {1, kWriteFailure};
  run.keyboard.Press("CA");
  run.keyboard.PressAt(std::chrono::milliseconds(500), 'S');  // typed long before the failure
  run.keyboard.Press("xSE");
  run.RunProgram();
  // The keys are taken as C, A, S, x, S, E. The early S uses up index 2, so x at index 3 is the
  // one that answers the failure.
  ASSERT_EQ(run.screens_at_keys.size(), 6u);
  EXPECT_NE(RowOf(run.screens_at_keys[3], kLabelNotWritten), 0) << "x is the key that dismissed it";
  EXPECT_EQ(RowOf(run.screens_at_keys[4], kLabelNotWritten), 0);
}

TEST(LabelFailureTest, ALabelWrittenAsAskedNeedsNoExtraKey) {
  RunHarness run;
  // The diskette is set directly because InsertInTurn would assign its own unlabelled copy again
  // at the listing after the labelling and undo the new name.
  run.interpreter.disk = Unlabelled();
  run.interpreter.typed_labels = {"NEWNAME"};
  run.keyboard.Press("CAE");
  run.RunProgram();
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("NEWNAME"));
}

}  // namespace
}  // namespace diskcat::testing
