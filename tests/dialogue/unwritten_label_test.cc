// A diskette whose label cannot be written is catalogued under the name typed for it: the
// diskette is unchanged, and the catalogue and the checks against the master and this run's
// catalogue take that name until the operator is asked for another diskette.

#include <gtest/gtest.h>

#include <string>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"
#include "dialogue/screen_texts.h"

namespace diskcat::testing {
namespace {

const char kWriteProtect[] = "Write protect error writing drive A";
const char kMasterChoice[] = "then press O to overwrite or S to skip this disk or R to rename.";

bool Shows(const console::ScreenModel& shown, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (shown.TrimmedRow(row).find(text) != std::string::npos) return true;
  }
  return false;
}

struct UnwrittenCase {
  const char* what;
  std::vector<FakeDiskette> diskettes;  // by listing, the last one staying in the drive
  std::string master;
  std::string keys;         // the key after the rename or assign answer dismisses the failure
  std::size_t failure_key;  // which key that is
  std::string catalogue;    // dirz.udt at the end
};

TEST(UnwrittenLabelTest, TheRunGoesOnWithTheNameTypedAndTheDisketteIsUnchanged) {
  const UnwrittenCase cases[] = {
      {"no-label dialog", {FakeDiskette{}}, "", "CAxE", 2, CatalogueOf("TYPED")},
      {"master catalogue rename", {Labelled("FIRST")}, Lines({"[FIRST]"}), "CRxE", 2, CatalogueOf("TYPED")},
      {"already-processed rename", {Labelled("FIRST")}, "", "CCRxE", 3, CatalogueOf("FIRST") + CatalogueOf("TYPED")},
  };
  for (const UnwrittenCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunHarness run(c.master);
    InsertInTurn(run.interpreter, c.diskettes);
    run.interpreter.outcomes["Label A:"] = {1, kWriteProtect};
    run.interpreter.typed_labels = {"TYPED"};
    run.keyboard.Press(c.keys);
    run.RunProgram();

    ASSERT_EQ(run.screens_at_keys.size(), c.keys.size());
    EXPECT_TRUE(Shows(run.screens_at_keys[c.failure_key], kLabelNotWritten));
    EXPECT_EQ(run.File("dirz.udt"), c.catalogue);
    EXPECT_EQ(run.interpreter.disk.label, c.diskettes.back().label) << "the diskette keeps its own label";
    EXPECT_EQ(run.screens_at_keys.back().TrimmedRow(7), "[TYPED]") << "Last Disk Read names it";
    EXPECT_EQ(run.ReadFailureReports(), 0);
  }
}

TEST(UnwrittenLabelTest, TheNameTypedIsCheckedAgainstTheMasterCatalogue) {
  RunHarness run(Lines({"[TYPED]"}));
  run.interpreter.disk = FakeDiskette{};
  run.interpreter.outcomes["Label A:"] = {1, kWriteProtect};
  run.interpreter.typed_labels = {"TYPED"};
  // C, assign, the failure's key, then the master's dialog for the name typed: skip.
  run.keyboard.Press("CAxSE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 5u);
  EXPECT_TRUE(Shows(run.screens_at_keys[3], kMasterChoice));
  EXPECT_EQ(run.File("dirz.udt"), "");
}

TEST(UnwrittenLabelTest, TheNameTypedIsCheckedAgainstThisRunsCatalogue) {
  RunHarness run;
  // The first diskette is catalogued as TYPED; the second one, unlabelled, cannot take TYPED.
  InsertInTurn(run.interpreter, {Labelled("FIRST"), Labelled("FIRST"), Labelled("FIRST")});
  run.interpreter.outcomes["Label A:"] = {1, kWriteProtect};
  run.interpreter.typed_labels = {"SECOND", "SECOND"};
  // C; next prompt C; already processed: R, the failure's key; the name typed is listed, the
  // next prompt C again finds the same FIRST diskette (SECOND was forgotten): R, key, C.
  run.keyboard.Press("CCRxCRxCE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 9u);
  EXPECT_TRUE(Shows(run.screens_at_keys[5], "!!!! This disk has already been processed !!!!"));
  EXPECT_TRUE(Shows(run.screens_at_keys[7], "!!!! This disk has already been processed !!!!"))
      << "SECOND is in this run's catalogue now";
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST") + CatalogueOf("SECOND"));
}

TEST(UnwrittenLabelTest, TheNameTypedIsForgottenWhenTheNextDisketteIsAskedFor) {
  RunHarness run;
  run.interpreter.disk = FakeDiskette{};
  run.interpreter.outcomes["Label A:"] = {1, kWriteProtect};
  run.interpreter.typed_labels = {"TYPED"};
  // Catalogued as TYPED; at the next prompt another unlabelled diskette: the no-label dialog.
  run.keyboard.Press("CAxCSE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 6u);
  EXPECT_TRUE(Shows(run.screens_at_keys[4], kNoLabelQuestion));
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("TYPED"));
}

TEST(UnwrittenLabelTest, ARemovalThatFailsLeavesTheDisketteUnlabelledForTheRun) {
  RunHarness run(Lines({"[FIRST]"}));
  run.interpreter.disk = Labelled("FIRST");
  run.interpreter.outcomes["Label A:"] = {1, kWriteProtect};
  run.interpreter.typed_labels = {""};
  // Rename with an empty answer removes the label: the run goes on as if it had, to the no-label
  // dialog, where the operator skips.
  run.keyboard.Press("CRxSE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 5u);
  EXPECT_TRUE(Shows(run.screens_at_keys[3], kNoLabelQuestion));
  EXPECT_EQ(run.File("dirz.udt"), "");
}

}  // namespace
}  // namespace diskcat::testing
