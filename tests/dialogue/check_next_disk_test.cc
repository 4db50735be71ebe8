/*
 * Calls CheckNextDisk on its own against prepared catalogues, a previous listing and a fake
 * diskette, and checks the flags, the name, diry.txt and the dialogs it leaves behind. The check
 * lists the diskette, takes the name from the second line and looks for it in dirz.udt before
 * master.cat; a diskette it accepts has its raw listing copied to diry.txt. An answer to a dialog
 * may end the check, while R has the diskette listed again under its new name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

// None of the three default files names MYDISK, so a Situation left as it is ends in an accepted
// diskette.
const std::string kPrevious = Lines({"[PREVIOUS]", "FILE"});
const std::string kCatalogue = Lines({"[OTHER]", "FILE"});
const std::string kMaster = Lines({"[MASTERONLY]", "FILE"});

struct Situation {
  std::string dirz = kCatalogue;
  std::string diry = kPrevious;
  std::string master = kMaster;
  std::optional<std::string> label = "MYDISK";
  bool readable = true;
  // Replaces the listing made from the label until "Label A:" is carried out.
  std::optional<std::string> raw_listing;
};

// A later diskette at the next-diskette prompt: the working files as a run leaves them.
struct NextDisk : RunHarness {
  explicit NextDisk(const Situation& setup) : RunHarness(setup.master) {
    SetUpAsAtStart();
    WriteFile("dirz.udt", setup.dirz);
    WriteFile("diry.txt", setup.diry);
    interpreter.disk.label = setup.label;
    interpreter.disk.readable = setup.readable;
    interpreter.disk.raw_listing = setup.raw_listing;
    interpreter.typed_labels = {"NEWNAME"};
    // Starts set, so that a case expecting 0 proves that the check cleared it.
    State().SkipDisk = 1;
  }
};

struct OutcomeCase {
  const char* what;
  Situation setup;
  std::string keys;
  int read_failed;
  std::string name;
  int skip;
  bool copied;  // diry.txt became the raw listing
  // Relabelling lists the diskette a second time, so those cases expect 2.
  int listings = 1;
};

// The base is taken by value, so a shared one such as processed stays unchanged, and calls can be
// nested: With(&Situation::master, m, With(&Situation::dirz, z)) sets both files.
Situation With(std::string Situation::*file, std::string content, Situation setup = {}) {
  setup.*file = std::move(content);
  return setup;
}

TEST(CheckNextDiskTest, EachOutcomeLeavesTheFlagsNameAndPreviousListingTheLoopExpects) {
  Situation unreadable;
  unreadable.readable = false;
  Situation unlabelled;
  unlabelled.label.reset();
  Situation no_name, empty_line2, junk_line2;
  no_name.raw_listing = Lines({"", " Volume in drive A is ", " Directory of A:\\", "FILE"});
  empty_line2.raw_listing = Lines({"", "", " Volume in drive A is MYDISK", "FILE"});
  junk_line2.raw_listing = Lines({"", "JUNK", " Volume in drive A is MYDISK", "FILE"});
  const Situation processed = With(&Situation::dirz, Lines({"[OTHER]", "FILE", "[MYDISK]", "FILE"}));
  const Situation in_master = With(&Situation::master, Lines({"[MASTERONLY]", "[MYDISK]"}));
  // In the R cases the typed NEWNAME is in neither catalogue nor in diry.txt, so the second
  // listing is accepted: skip 0, copied, two listings.
  const OutcomeCase cases[] = {
      {"listing failed", unreadable, "", 1, "", 1, false},
      {"already processed, C", processed, "C", 0, "[MYDISK]", 1, false},
      {"already processed, c after ignored keys O, S and x", processed, "OSxc", 0, "[MYDISK]", 1, false},
      {"already processed through a file line of another listing",
       With(&Situation::dirz, Lines({"[OTHER]", "[MYDISK]", "   1 file(s)"})), "C", 0, "[MYDISK]", 1, false},
      {"already processed, R: relabelled and listed anew", processed, "R", 0, "[NEWNAME]", 0, true, 2},
      {"in both catalogues: the output catalogue asks first", With(&Situation::master, in_master.master, processed),
       "C", 0, "[MYDISK]", 1, false},
      {"in the master catalogue, S", in_master, "S", 0, "[MYDISK]", 1, false},
      {"in the master catalogue, O after an ignored C", in_master, "Co", 0, "[MYDISK]", 0, true},
      {"in the master catalogue, R: relabelled and listed anew", in_master, "R", 0, "[NEWNAME]", 0, true, 2},
      {"same as the previous listing", With(&Situation::diry, Lines({"[MYDISK]", "FILE"})), "", 0, "[MYDISK]", 1, false},
      {"no label", unlabelled, "", 0, "No Label", 0, false},
      {"line 2 holds no name", no_name, "", 0, "[]", 0, false},
      {"line 2 is empty", empty_line2, "", 0, "[]", 0, false},
      {"line 2 is not a volume line: named after it", junk_line2, "", 0, "[JUNK]", 0, true},
      {"accepted", {}, "", 0, "[MYDISK]", 0, true},
      {"near misses in both catalogues are no hits",
       With(&Situation::master, Lines({"[MYDISK] ", "[mydisk]"}), With(&Situation::dirz, Lines({"MYDISK", " [MYDISK]"}))), "",
       0, "[MYDISK]", 0, true},
  };
  for (const OutcomeCase& c : cases) {
    NextDisk run(c.setup);
    run.keyboard.Press(c.keys);
    run.cataloguer.CheckNextDisk();
    EXPECT_EQ(run.State().ReadFailed, c.read_failed) << c.what;
    EXPECT_EQ(run.State().VolumeName, c.name) << c.what;
    EXPECT_EQ(run.State().SkipDisk, c.skip) << c.what;
    // The disk is looked at after the check, so a relabelled one yields the listing with its new
    // name. What is copied is the raw listing, not the prepared form.
    EXPECT_EQ(run.File("diry.txt"), c.copied ? ListingOf(run.interpreter.disk) : c.setup.diry) << c.what;
    EXPECT_EQ(run.interpreter.listings(), c.listings) << c.what;
    // Keys that a dialog ignores must still have been read, or they would be left for a later
    // prompt.
    EXPECT_TRUE(run.keyboard.Exhausted()) << c.what;
    for (int channel : {1, 2, 3}) EXPECT_FALSE(run.cataloguer.channels().IsOpen(channel)) << c.what << " " << channel;
  }
}

TEST(CheckNextDiskTest, OverwriteIsRememberedForTheListingPreparation) {
  NextDisk run(With(&Situation::master, Lines({"[MYDISK]"})));
  run.keyboard.Press("O");
  run.cataloguer.CheckNextDisk();
  EXPECT_EQ(run.State().OverwriteConfirmed, 1);
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.Bells().size(), 1u) << "the preparation does not ask again";
  // The bracketed name and its CR LF are 8 + 2 = 10 bytes.
  EXPECT_EQ(run.File("dirx.txt").substr(0, 10), "[MYDISK]\r\n");
}

struct DialogRow {
  int row;
  int column;
  std::uint8_t attr;
  std::string text;
};

struct DialogCase {
  const char* what;
  Situation setup;
  // The warning must come first, because the bell is expected at the position of rows[0].
  std::vector<DialogRow> rows;
};

TEST(CheckNextDiskTest, DialogsAreDrawnOverTheProcessingScreenWithTheBeepBeforeTheWarning) {
  const DialogCase cases[] = {
      {"already processed",
       With(&Situation::dirz, Lines({"[MYDISK]"}), With(&Situation::diry, Lines({"[MYDISK]"}))),
       {{15, 17, 0x8E, "!!!! This disk has already been processed !!!!"},
        {19, 15, 0x0A, "If you need to rename this diskette, please press R"},
        {20, 29, 0x0A, "or press C to continue."}}},
      {"master catalogue",
       With(&Situation::master, Lines({"[MYDISK]"})),
       {{15, 15, 0x8E, "!!!! MASTER.CAT Already contains Volume Name !!!!"},
        {19, 12, 0x0A, "If you would wish to overwrite existing disk information"},
        {20, 8, 0x0A, "then press O to overwrite or S to skip this disk or R to rename."}}},
  };
  for (const DialogCase& c : cases) {
    NextDisk run(c.setup);
    // One script serves both dialogs: x is ignored by both, C answers the first and is ignored by
    // the second, which takes S.
    run.keyboard.Press("xCS");
    run.cataloguer.CheckNextDisk();
    ASSERT_GE(run.screens_at_keys.size(), 2u) << c.what;
    const console::ScreenModel& shown = run.screens_at_keys[0];
    EXPECT_EQ(shown.TrimmedRow(10), "......Processing Disk Information......") << c.what;
    for (const DialogRow& r : c.rows) {
      // Columns count from 1, so a text at column 17 follows 16 blanks.
      EXPECT_EQ(shown.TrimmedRow(r.row), std::string(r.column - 1, ' ') + r.text) << c.what << " row " << r.row;
      EXPECT_EQ(shown.At(r.row, r.column).attr, r.attr) << c.what << " row " << r.row;
    }
    // In the first case diry.txt names MYDISK too, so comparing with it after the answer would
    // beep a second time.
    ASSERT_EQ(run.Bells().size(), 1u) << c.what << ": no same-diskette message after the answer";
    EXPECT_EQ(run.Bells()[0].row, c.rows[0].row) << c.what;
    EXPECT_EQ(run.Bells()[0].column, c.rows[0].column) << c.what;
    EXPECT_EQ(run.State().SkipDisk, 1) << c.what;
  }
}

TEST(CheckNextDiskTest, TheSameDisketteShowsItsMessageForThreeSecondsOnACleanScreen) {
  NextDisk run(With(&Situation::diry, Lines({"[MYDISK]", "FILE"})));
  run.cataloguer.CheckNextDisk();
  EXPECT_EQ(run.Row(15), std::string(29, ' ') + "......Same Disk......");
  EXPECT_EQ(run.Screen().At(15, 30).attr, 0x8E);
  EXPECT_EQ(run.Row(10), "") << "the processing screen was cleared";
  ASSERT_EQ(run.Bells().size(), 1u);
  EXPECT_EQ(run.Bells()[0].row, 15);
  EXPECT_EQ(run.Bells()[0].column, 30);
  // The wait from the beep to the return must fall between 54 and 55 ticks; the 0.01 leaves room
  // for rounding in the conversion.
  EXPECT_GT(Ticks(run.clock.Now() - run.Bells()[0].at), 54 - 0.01);
  EXPECT_LE(Ticks(run.clock.Now() - run.Bells()[0].at), 55 + 0.01);
  EXPECT_EQ(run.Screen().Attribute(), 0x0A);
}

TEST(CheckNextDiskTest, ACatalogueThatCannotBeOpenedEndsTheCheckAfterOneReport) {
  const struct {
    const char* what;
    std::string damaged;
  } cases[] = {
      {"output catalogue is a directory", "dirz.udt"},
      {"master catalogue is a directory", "master.cat"},
  };
  for (const auto& c : cases) {
    NextDisk run({});
    // A directory cannot be made while a file of that name is there, hence the removal first.
    std::filesystem::remove(c.damaged);
    std::filesystem::create_directory(c.damaged);
    run.cataloguer.CheckNextDisk();
    EXPECT_EQ(run.ReadFailureReports(), 1) << c.what;
    EXPECT_EQ(run.State().ReadFailed, 1) << c.what;
    EXPECT_EQ(run.File("diry.txt"), kPrevious) << c.what << ": nothing copied aside";
    EXPECT_EQ(run.Row(10), "There was a problem reading the diskette.......") << c.what;
  }
}

TEST(CheckNextDiskTest, AMissingMasterCatalogueEndsTheCheckAfterOneReport) {
  NextDisk run({});
  // A missing catalogue is a failure, unlike an empty one, which merely holds no names.
  std::filesystem::remove("master.cat");
  run.cataloguer.CheckNextDisk();
  EXPECT_EQ(run.ReadFailureReports(), 1);
  EXPECT_EQ(run.State().ReadFailed, 1);
  EXPECT_EQ(run.File("diry.txt"), kPrevious);
}

}  // namespace
}  // namespace diskcat::testing
