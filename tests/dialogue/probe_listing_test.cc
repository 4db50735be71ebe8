/*
 * Checks the first look at dirx.txt, which needs a file that opens and has at least three lines. A
 * step that fails is reported and the next step still runs, so one bad listing can give several
 * reports. The tests cover the number of reports, the look and timing of a report, and a report
 * that fails itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

struct ProbeCase {
  const char* what;
  // A missing file and an empty one are different cases: the missing one costs one more report,
  // for the opening.
  std::optional<std::string> listing;  // none: no dirx.txt at all
  int reports;
};

TEST(ProbeListingTest, ReportsOnceForEveryStepThatFailsOnAShortOrMissingListing) {
  // The counts follow from one opening and three line reads: a missing file fails all 4, an empty
  // file the 3 reads, one line leaves 2 failures and two lines leave 1.
  const ProbeCase cases[] = {
      {"no listing file", std::nullopt, 4},
      {"an empty listing", "", 3},
      {"one line", Lines({""}), 2},
      {"two lines", Lines({"", " Volume in drive A is MYDISK"}), 1},
      {"three lines", Lines({"", " Volume in drive A is MYDISK", " Directory of A:\\"}), 0},
      {"three lines, the last without a line end", "\r\nB\r\nC", 0},
  };
  for (const ProbeCase& c : cases) {
    RunHarness run;
    run.SetUpAsAtStart();
    if (c.listing) run.WriteFile("dirx.txt", *c.listing);
    run.cataloguer.ProbeListing();
    EXPECT_EQ(run.ReadFailureReports(), c.reports) << c.what;
    EXPECT_EQ(run.Bells().size(), static_cast<std::size_t>(c.reports)) << c.what;
    EXPECT_EQ(run.State().ReadFailed, c.reports > 0 ? 1 : 0) << c.what;
    // The optional is read only when no report is expected, so the case without a listing never
    // reaches the dereference.
    EXPECT_EQ(run.File("dirx.txt"), c.reports > 0 ? "" : *c.listing) << c.what;
    // Holds for the missing listing too, since the report creates dirx.txt as an empty file.
    EXPECT_TRUE(run.Exists("dirx.txt")) << c.what;
  }
}

TEST(ProbeListingTest, EachReportBeepsShowsTheBlinkingMessageAndPausesThreeSeconds) {
  RunHarness run;
  run.SetUpAsAtStart();
  run.WriteFile("dirx.txt", "");
  run.cataloguer.ProbeListing();

  ASSERT_EQ(run.Bells().size(), 3u);
  // Three bells give two gaps to measure; the pause after the last report is not covered here.
  for (std::size_t i = 1; i < run.Bells().size(); ++i) {
    const double gap = Ticks(run.Bells()[i].at - run.Bells()[i - 1].at);
    EXPECT_GT(gap, 54 - 0.01) << "pause before report " << i + 1;
    EXPECT_LE(gap, 55 + 0.01) << "pause before report " << i + 1;
  }
  EXPECT_EQ(run.Row(10), "There was a problem reading the diskette.......");
  EXPECT_EQ(run.Screen().At(10, 1).attr, 0x8E);
  // The message is 47 characters long, so columns 1 and 47 are its two ends. Attribute 0x8E is the
  // blink bit with yellow on black.
  EXPECT_EQ(run.Screen().At(10, 47).attr, 0x8E);
  EXPECT_EQ(run.Row(9), "");
  EXPECT_EQ(run.Screen().At(1, 1).attr, 0x0A) << "cleared in the normal colour";
  EXPECT_EQ(run.Screen().Attribute(), 0x0A) << "normal colour again after the report";
}

TEST(ProbeListingTest, AListingFileThatTheReportCannotRecreateEndsTheProgram) {
  RunHarness run;
  run.SetUpAsAtStart();
  // A directory under the listing's name can be neither read as a file nor recreated as one, so
  // the report fails as well and that second error leaves ProbeListing.
  std::filesystem::create_directory("dirx.txt");
  EXPECT_THROW(run.cataloguer.ProbeListing(), runtime::FatalError);
  EXPECT_EQ(run.ReadFailureReports(), 1) << "the failure inside the report is not taken";
}

}  // namespace
}  // namespace diskcat::testing
