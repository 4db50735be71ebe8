#include <gtest/gtest.h>

#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

const std::string kVolume = " Volume in drive A is MYDISK";
const std::string kSerial = " Volume Serial Number is 2EA0-8AF6";
const std::string kHeading = " Directory of A:\\";
const std::string kFile = "HELLO    TXT             6 12-20-26  10:47p";
const std::string kCount = "        1 file(s)              6 bytes";
const std::string kFree = "                       1,456,640 bytes free";

struct Prepared {
  std::string listing;  // dirx.txt afterwards
  std::string name;
  int read_failed;
  int reports;
};

// Runs the preparation on `raw` as dirx.txt, with an empty master catalogue.
Prepared Prepare(const std::string& raw) {
  RunHarness run;
  run.SetUpAsAtStart();
  run.WriteFile("dirx.txt", raw);
  run.cataloguer.PrepareListing();
  return {run.File("dirx.txt"), run.State().VolumeName, run.State().ReadFailed, run.ReadFailureReports()};
}

struct PrepareCase {
  const char* what;
  std::string raw;
  Prepared expected;
};

TEST(PrepareListingTest, KeepsTheBracketedNameAndTheFileAndSummaryLines) {
  const std::string typical = Lines({"", kVolume, kSerial, kHeading, "", kFile, kCount, kFree});
  const PrepareCase cases[] = {
      {"a typical listing", typical, {Lines({"[MYDISK]", kFile, kCount, kFree}), "[MYDISK]", 0, 0}},
      {"empty lines between the file lines", Lines({"", kVolume, kSerial, kHeading, "", "A", "", "", "B", ""}),
       {Lines({"[MYDISK]", "A", "B"}), "[MYDISK]", 0, 0}},
      {"line 1 is dropped even when it has text", Lines({"TITLE", kVolume, kSerial, kHeading, "A"}),
       {Lines({"[MYDISK]", "A"}), "[MYDISK]", 0, 0}},
      {"lines before a later volume line are kept", Lines({"", "EARLY", kVolume, kSerial, kHeading, "A"}),
       {Lines({"EARLY", "[MYDISK]", "A"}), "[MYDISK]", 0, 0}},
      {"the two lines after the volume line go whatever they hold", Lines({"", kVolume, "X", "Y", "Z"}),
       {Lines({"[MYDISK]", "Z"}), "[MYDISK]", 0, 0}},
      {"a volume line that ends after the blank after is", Lines({"", " Volume in drive A is ", kSerial, kHeading, "A"}),
       {Lines({"[]", "A"}), "[]", 0, 0}},
      {"the last line without a line end", "\r\n" + kVolume + "\r\n" + kSerial + "\r\n" + kHeading + "\r\nA",
       {Lines({"[MYDISK]", "A"}), "[MYDISK]", 0, 0}},
  };
  for (const PrepareCase& c : cases) {
    const Prepared got = Prepare(c.raw);
    EXPECT_EQ(got.listing, c.expected.listing) << c.what;
    EXPECT_EQ(got.name, c.expected.name) << c.what;
    EXPECT_EQ(got.read_failed, c.expected.read_failed) << c.what;
    EXPECT_EQ(got.reports, c.expected.reports) << c.what;
  }
}

TEST(PrepareListingTest, AnUnlabelledDisketteKeepsItsRawListing) {
  const std::string raw = Lines({"", " Volume in drive A has no label", kHeading, "", kFile, kCount, kFree});
  const Prepared got = Prepare(raw);
  EXPECT_EQ(got.listing, raw);
  EXPECT_EQ(got.name, "No Label");
  EXPECT_EQ(got.reports, 0);
}

TEST(PrepareListingTest, AListingThatEndsWithinTheTwoLinesAfterTheVolumeLineIsAFailedRead) {
  const PrepareCase cases[] = {
      {"ends right after the volume line", Lines({"", kVolume}), {"", "[MYDISK]", 1, 1}},
      {"one line after the volume line", Lines({"", kVolume, kSerial}), {"", "[MYDISK]", 1, 1}},
  };
  for (const PrepareCase& c : cases) {
    const Prepared got = Prepare(c.raw);
    EXPECT_EQ(got.listing, c.expected.listing) << c.what << ": nothing written back, emptied by the report";
    EXPECT_EQ(got.read_failed, 1) << c.what;
    EXPECT_EQ(got.reports, 1) << c.what << ": the trap runs once, not for every later step";
  }
}

TEST(PrepareListingTest, KeepsEveryLineOfAListingWithMoreThanFiveHundredLines) {
  std::vector<std::string> raw = {"", kVolume, kSerial, kHeading, ""};
  std::vector<std::string> kept = {"[MYDISK]"};
  for (int i = 1; i <= 620; ++i) {
    raw.push_back("FILE" + std::to_string(i));
    kept.push_back("FILE" + std::to_string(i));
  }
  const Prepared got = Prepare(Lines(raw));
  EXPECT_EQ(got.listing, Lines(kept));
  EXPECT_EQ(got.reports, 0);
}

TEST(PrepareListingTest, ShowsThePreparedListingFromTheTopForThreeSeconds) {
  RunHarness run;
  run.SetUpAsAtStart();
  run.console.MoveCursor(10, 1);
  run.console.PrintLine("......Processing Disk Information......");
  run.WriteFile("dirx.txt", Lines({"", kVolume, kSerial, kHeading, "", kFile, kCount, kFree}));
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.Row(1), "[MYDISK]");
  EXPECT_EQ(run.Row(2), kFile);
  EXPECT_EQ(run.Row(4), kFree.substr(0, kFree.find_last_not_of(' ') + 1));
  EXPECT_EQ(run.Row(10), "") << "the screen was cleared first";
  EXPECT_GT(Ticks(run.clock.Now()), 54 - 0.01);
  EXPECT_LE(Ticks(run.clock.Now()), 55 + 0.01);
}

TEST(PrepareListingTest, AListingLongerThanTheScreenScrollsAndLeavesRowTwentyFiveAlone) {
  RunHarness run;
  run.SetUpAsAtStart();
  run.console.MoveCursor(25, 1);
  run.console.PrintLine("BOTTOM");
  std::vector<std::string> raw = {"", kVolume, kSerial, kHeading};
  for (int i = 1; i <= 30; ++i) raw.push_back("FILE" + std::to_string(i));
  run.WriteFile("dirx.txt", Lines(raw));
  run.cataloguer.PrepareListing();
  EXPECT_EQ(run.Row(23), "FILE30");
  EXPECT_EQ(run.Row(25), "") << "cleared before printing, never scrolled";
}

}  // namespace
}  // namespace diskcat::testing
