/*
 * Checks how the raw directory listing in dirx.txt becomes a catalogue entry: the volume name in
 * brackets, followed by the file and summary lines. Most tests pass text through Prepare and
 * compare the rewritten file, the stored name and the failure counts. The last two drive a harness
 * themselves because they also need the screen or the virtual clock.
 */
#include <gtest/gtest.h>

#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

const std::string kListingVolume = " Volume in drive A is MYDISK";
const std::string kListingSerial = " Volume Serial Number is 2EA0-8AF6";
const std::string kListingHeading = " Directory of A:\\";
const std::string kListingFile = "HELLO    TXT             6 12-20-26  10:47p";
const std::string kListingCount = "        1 file(s)              6 bytes";
const std::string kListingFree = "                       1,456,640 bytes free";

// Holds both actual and expected results. The tables fill it by position, so swapping the two int
// fields would still compile but change what the cases mean.
struct PreparedListing {
  std::string listing;  // dirx.txt afterwards
  std::string name;
  int read_failed;
  int reports;
};

// Runs the preparation on `raw` as dirx.txt, with an empty master catalogue.
PreparedListing Prepare(const std::string& raw) {
  // A new harness for each call gives every case its own directory and state, so a failed read in
  // one case cannot colour the next.
  RunHarness run;
  // This must come before PrepareListing, because it installs the trap routine that handles and
  // counts failed reads.
  run.SetUpAsAtStart();
  run.WriteFile("dirx.txt", raw);
  run.cataloguer.PrepareListing();
  // The results are copied out here because the harness deletes its directory when it goes out of
  // scope.
  return {run.File("dirx.txt"), run.State().VolumeName, run.State().ReadFailed, run.ReadFailureReports()};
}

struct PrepareCase {
  const char* what;
  std::string raw;
  PreparedListing expected;
};

TEST(PrepareListingTest, KeepsTheBracketedNameAndTheFileAndSummaryLines) {
  const std::string typical = Lines({"", kListingVolume, kListingSerial, kListingHeading, "", kListingFile, kListingCount, kListingFree});
  const PrepareCase cases[] = {
      {"a typical listing", typical, {Lines({"[MYDISK]", kListingFile, kListingCount, kListingFree}), "[MYDISK]", 0, 0}},
      {"empty lines between the file lines", Lines({"", kListingVolume, kListingSerial, kListingHeading, "", "A", "", "", "B", ""}),
       {Lines({"[MYDISK]", "A", "B"}), "[MYDISK]", 0, 0}},
      {"line 1 is dropped even when it has text", Lines({"TITLE", kListingVolume, kListingSerial, kListingHeading, "A"}),
       {Lines({"[MYDISK]", "A"}), "[MYDISK]", 0, 0}},
      {"lines before a later volume line are kept", Lines({"", "EARLY", kListingVolume, kListingSerial, kListingHeading, "A"}),
       {Lines({"EARLY", "[MYDISK]", "A"}), "[MYDISK]", 0, 0}},
      {"the two lines after the volume line go whatever they hold", Lines({"", kListingVolume, "X", "Y", "Z"}),
       {Lines({"[MYDISK]", "Z"}), "[MYDISK]", 0, 0}},
      {"a volume line that ends after the blank after is", Lines({"", " Volume in drive A is ", kListingSerial, kListingHeading, "A"}),
       {Lines({"[]", "A"}), "[]", 0, 0}},
      {"the last line without a line end", "\r\n" + kListingVolume + "\r\n" + kListingSerial + "\r\n" + kListingHeading + "\r\nA",
       {Lines({"[MYDISK]", "A"}), "[MYDISK]", 0, 0}},
  };
  for (const PrepareCase& c : cases) {
    const PreparedListing got = Prepare(c.raw);
    EXPECT_EQ(got.listing, c.expected.listing) << c.what;
    EXPECT_EQ(got.name, c.expected.name) << c.what;
    EXPECT_EQ(got.read_failed, c.expected.read_failed) << c.what;
    EXPECT_EQ(got.reports, c.expected.reports) << c.what;
  }
}

TEST(PrepareListingTest, AnUnlabelledDisketteKeepsItsRawListing) {
  const std::string raw = Lines({"", " Volume in drive A has no label", kListingHeading, "", kListingFile, kListingCount, kListingFree});
  // Without a label nothing is rewritten: even the empty first line, which is dropped from a
  // labelled listing, must still be there. The name is the plain text No Label, without brackets,
  // and this does not count as a failed read.
  const PreparedListing got = Prepare(raw);
  EXPECT_EQ(got.listing, raw);
  EXPECT_EQ(got.name, "No Label");
  EXPECT_EQ(got.reports, 0);
}

TEST(PrepareListingTest, AListingThatEndsWithinTheTwoLinesAfterTheVolumeLineIsAFailedRead) {
  // Two lines are read after the volume line whatever they hold, so a listing with none or one of
  // them runs past its end. The file ends up empty because the failure report empties it.
  const PrepareCase cases[] = {
      {"ends right after the volume line", Lines({"", kListingVolume}), {"", "[MYDISK]", 1, 1}},
      {"one line after the volume line", Lines({"", kListingVolume, kListingSerial}), {"", "[MYDISK]", 1, 1}},
  };
  for (const PrepareCase& c : cases) {
    const PreparedListing got = Prepare(c.raw);
    EXPECT_EQ(got.listing, c.expected.listing) << c.what << ": nothing written back, emptied by the report";
    EXPECT_EQ(got.read_failed, 1) << c.what;
    EXPECT_EQ(got.reports, 1) << c.what << ": the trap runs once, not for every later step";
  }
}

TEST(PrepareListingTest, KeepsEveryLineOfAListingWithMoreThanFiveHundredLines) {
  std::vector<std::string> raw = {"", kListingVolume, kListingSerial, kListingHeading, ""};
  std::vector<std::string> kept = {"[MYDISK]"};
  // The raw listing has 5 + 620 = 625 lines and the prepared one 621: the bracketed name and every
  // file line, in order.
  for (int i = 1; i <= 620; ++i) {
    raw.push_back("FILE" + std::to_string(i));
    kept.push_back("FILE" + std::to_string(i));
  }
  const PreparedListing got = Prepare(Lines(raw));
  EXPECT_EQ(got.listing, Lines(kept));
  EXPECT_EQ(got.reports, 0);
}

TEST(PrepareListingTest, ShowsThePreparedListingFromTheTopForThreeSeconds) {
  RunHarness run;
  run.SetUpAsAtStart();
  // Row 10 is filled beforehand so that finding it empty later proves the screen was cleared; the
  // prepared listing itself reaches only rows 1 to 4.
  run.console.MoveCursor(10, 1);
  run.console.PrintLine("......Processing Disk Information......");
  run.WriteFile("dirx.txt", Lines({"", kListingVolume, kListingSerial, kListingHeading, "", kListingFile, kListingCount, kListingFree}));
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.Row(1), "[MYDISK]");
  EXPECT_EQ(run.Row(2), kListingFile);
  // TrimmedRow gives the row without trailing blanks, so the expected text is cut in the same way;
  // leading blanks stay.
  EXPECT_EQ(run.Row(4), kListingFree.substr(0, kListingFree.find_last_not_of(' ') + 1));
  EXPECT_EQ(run.Row(10), "") << "the screen was cleared first";
  // Three seconds are 3 x 18.2 = 54.6 ticks, so the pause may end on tick 54 or 55; the 0.01
  // absorbs rounding in the conversion. The clock reading is taken as the whole pause, so the
  // set-up must not use up virtual time.
  EXPECT_GT(Ticks(run.clock.Now()), 54 - 0.01);
  EXPECT_LE(Ticks(run.clock.Now()), 55 + 0.01);
}

TEST(PrepareListingTest, AListingLongerThanTheScreenScrollsAndLeavesRowTwentyFiveAlone) {
  RunHarness run;
  run.SetUpAsAtStart();
  run.console.MoveCursor(25, 1);
  run.console.PrintLine("BOTTOM");
  std::vector<std::string> raw = {"", kListingVolume, kListingSerial, kListingHeading};
  // With the bracketed name this makes 31 lines, more than the screen has rows. FILE30 ends on row
  // 23, not 24, because its own line end still moves the cursor down.
  for (int i = 1; i <= 30; ++i) raw.push_back("FILE" + std::to_string(i));
  run.WriteFile("dirx.txt", Lines(raw));
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.Row(23), "FILE30");
  EXPECT_EQ(run.Row(25), "") << "cleared before printing, never scrolled";
}

}  // namespace
}  // namespace diskcat::testing
