/*
 * Calls PrepareListing on a raw dirx.txt, which it turns into the catalogue form: the bracketed
 * name followed by the file lines. Before rewriting, it looks the name up in master.cat and on a
 * hit asks for O, S or R; S and R leave the raw listing in place. Two flags carry decisions into
 * the call: OverwriteConfirmed suppresses the question, and Relabelled ends the call before the
 * listing is rewritten.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

const std::string kHelloFile = "HELLO    TXT             6 12-20-26  10:47p";
const std::string kRaw = Lines({"", " Volume in drive A is MYDISK", " Volume Serial Number is 2EA0-8AF6",
                                " Directory of A:\\", "", kHelloFile});
// The five lines ahead of the first file entry give way to the bracketed name.
const std::string kPrepared = Lines({"[MYDISK]", kHelloFile});
const std::string kMasterWithMyDisk = Lines({"[OTHER]", "FILE", "[MYDISK]", kHelloFile});

// A harness whose dirx.txt holds the raw listing of MYDISK, ready for PrepareListing.
struct Preparation : RunHarness {
  explicit Preparation(const std::string& master) : RunHarness(master) {
    SetUpAsAtStart();
    WriteFile("dirx.txt", kRaw);
  }
};

TEST(MasterCatalogueDialogTest, AnswerOPreparesTheListingAsWhenTheNameIsNotFound) {
  Preparation not_found("");
  not_found.cataloguer.PrepareListing();
  Preparation overwrite(kMasterWithMyDisk);
  overwrite.keyboard.Press("O");
  overwrite.cataloguer.PrepareListing();

  EXPECT_EQ(not_found.File("dirx.txt"), kPrepared);
  EXPECT_EQ(overwrite.File("dirx.txt"), kPrepared);
  // The whole screen is compared, so the dialog must leave no trace once O is answered.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(overwrite.Row(row), not_found.Row(row)) << "row " << row;
  EXPECT_EQ(overwrite.State().OverwriteConfirmed, 1);
  EXPECT_EQ(overwrite.State().SkipDisk, 0);
  EXPECT_EQ(not_found.Bells().size(), 0u);
}

struct AnswerCase {
  const char* what;
  std::string keys;
  std::string listing_after;
  int skip, overwrite, relabelled;
  std::vector<std::string> commands;
};

TEST(MasterCatalogueDialogTest, TheAnswersSetTheFlagsAndKeepTheRawListingUnlessOverwriting) {
  // The length of 6 in the case with ignored keys keeps the zero byte and the blank after it,
  // where a plain C string would end.
  const AnswerCase cases[] = {
      {"O", "O", kPrepared, 0, 1, 0, {}},
      {"o in lower case", "o", kPrepared, 0, 1, 0, {}},
      {"S", "S", kRaw, 1, 0, 0, {}},
      {"s after ignored keys", std::string("xQ1\r\0 ", 6) + "s", kRaw, 1, 0, 0, {}},
      {"R", "R", kRaw, 0, 0, 1, {"Label A:"}},
      {"r in lower case", "r", kRaw, 0, 0, 1, {"Label A:"}},
  };
  for (const AnswerCase& c : cases) {
    Preparation run(kMasterWithMyDisk);
    // Starts at the opposite of the expected value, so the call has to set it: S expects 1 and
    // begins with 0.
    run.State().SkipDisk = 1 - c.skip;
    run.interpreter.typed_labels = {"NEWNAME"};
    run.keyboard.Press(c.keys);
    run.cataloguer.PrepareListing();
    EXPECT_EQ(run.File("dirx.txt"), c.listing_after) << c.what;
    EXPECT_EQ(run.State().SkipDisk, c.skip) << c.what;
    EXPECT_EQ(run.State().OverwriteConfirmed, c.overwrite) << c.what;
    EXPECT_EQ(run.State().Relabelled, c.relabelled) << c.what;
    // R runs the label command alone; listing the diskette again is left to the caller.
    EXPECT_EQ(run.Commands(), c.commands) << c.what;
    EXPECT_EQ(run.Bells().size(), 1u) << c.what << ": one dialog, ignored keys redraw nothing";
    EXPECT_TRUE(run.keyboard.Exhausted()) << c.what;
    EXPECT_EQ(run.ReadFailureReports(), 0) << c.what;
    for (int channel : {1, 3}) EXPECT_FALSE(run.cataloguer.channels().IsOpen(channel)) << c.what << " " << channel;
  }
}

TEST(MasterCatalogueDialogTest, ANameHeldThreeTimesGivesOneDialog) {
  // Three lines match but one key is supplied, so the search must not ask again after the first
  // hit.
  Preparation run(Lines({"[MYDISK]", "[MYDISK]", "[MYDISK]"}));
  run.keyboard.Press("O");
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.Bells().size(), 1u);
  EXPECT_EQ(run.screens_at_keys.size(), 1u);
  EXPECT_EQ(run.File("dirx.txt"), kPrepared);
}

TEST(MasterCatalogueDialogTest, OnlyAWholeLineEqualToTheBracketedNameIsAHit) {
  const struct {
    const char* what;
    std::string master;
    bool hit;
  } cases[] = {
      {"name followed by a blank", Lines({"[MYDISK] "}), false},
      {"name in lower case", Lines({"[mydisk]"}), false},
      {"name without brackets", Lines({"MYDISK"}), false},
      {"name inside a longer line", Lines({"x[MYDISK]"}), false},
      {"an empty catalogue", "", false},
      {"the last line without a line end", "[OTHER]\r\n[MYDISK]", true},
      {"a file line of another diskette", Lines({"[OTHER]", "[MYDISK]", "   1 file(s)"}), true},
  };
  for (const auto& c : cases) {
    Preparation run(c.master);
    run.keyboard.Press("O");
    run.cataloguer.PrepareListing();
    // O is supplied for the misses too, where no dialog reads it. The listing ends up the same
    // either way, so the bell is what tells a hit from a miss.
    EXPECT_EQ(run.Bells().size(), c.hit ? 1u : 0u) << c.what;
    EXPECT_EQ(run.File("dirx.txt"), kPrepared) << c.what;
  }
}

TEST(MasterCatalogueDialogTest, TheDialogIsDrawnOverTheScreenWithTheBeepBeforeTheWarning) {
  Preparation run(kMasterWithMyDisk);
  // Puts text on row 10 beforehand, which shows whether the dialog clears the screen.
  run.console.MoveCursor(10, 1);
  run.console.PrintLine("......Processing Disk Information......");
  run.keyboard.Press("S");
  run.cataloguer.PrepareListing();

  ASSERT_EQ(run.screens_at_keys.size(), 1u);
  const console::ScreenModel& shown = run.screens_at_keys[0];
  EXPECT_EQ(shown.TrimmedRow(10), "......Processing Disk Information......") << "nothing cleared first";
  EXPECT_EQ(shown.TrimmedRow(15), std::string(14, ' ') + "!!!! MASTER.CAT Already contains Volume Name !!!!");
  EXPECT_EQ(shown.At(15, 15).attr, 0x8E);
  // The warning has 49 characters, so from column 15 it ends at 15 + 49 - 1 = 63.
  EXPECT_EQ(shown.At(15, 63).attr, 0x8E);
  EXPECT_EQ(shown.TrimmedRow(19), std::string(11, ' ') + "If you would wish to overwrite existing disk information");
  EXPECT_EQ(shown.At(19, 12).attr, 0x0A);
  EXPECT_EQ(shown.TrimmedRow(20),
            std::string(7, ' ') + "then press O to overwrite or S to skip this disk or R to rename.");
  EXPECT_EQ(shown.At(20, 8).attr, 0x0A);
  ASSERT_EQ(run.Bells().size(), 1u);
  EXPECT_EQ(run.Bells()[0].row, 15);
  EXPECT_EQ(run.Bells()[0].column, 15);
}

TEST(MasterCatalogueDialogTest, NoCheckOnceOverwriteIsConfirmed) {
  Preparation run(kMasterWithMyDisk);
  // The master catalogue holds the name, so without this flag the dialog would appear and want a
  // key, and the test supplies none.
  run.State().OverwriteConfirmed = 1;
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.Bells().size(), 0u);
  EXPECT_EQ(run.File("dirx.txt"), kPrepared);
}

TEST(MasterCatalogueDialogTest, ADisketteJustRelabelledStopsAfterTheCheckWithItsRawListing) {
  Preparation run("");
  // The master catalogue is empty, so it is this flag and not an answer that keeps the listing
  // raw. SkipDisk is set as well to show that the call leaves it alone.
  run.State().Relabelled = 1;
  run.State().SkipDisk = 1;
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.File("dirx.txt"), kRaw);
  EXPECT_EQ(run.State().VolumeName, "[MYDISK]");
  EXPECT_EQ(run.State().Relabelled, 1);
  EXPECT_EQ(run.State().SkipDisk, 1);
  EXPECT_EQ(run.ReadFailureReports(), 0);
  EXPECT_FALSE(run.cataloguer.channels().IsOpen(1)) << "the caller lists the diskette into it again";
}

TEST(MasterCatalogueDialogTest, AMasterCatalogueThatCannotBeOpenedIsOneFailedRead) {
  Preparation run("");
  // Removed rather than emptied, since an empty catalogue would simply give no hit.
  std::remove("master.cat");
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.ReadFailureReports(), 1);
  EXPECT_EQ(run.State().ReadFailed, 1);
  EXPECT_EQ(run.File("dirx.txt"), "") << "emptied by the report, nothing written back";
}

}  // namespace
}  // namespace diskcat::testing
