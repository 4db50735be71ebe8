/*
 * Checks the line below the read-failure message, which names what went wrong. A display callback
 * collects that line for each report while the program runs, and the tests compare the collected
 * causes with the expected ones. The table covers faults on the first diskette, and a separate
 * test covers a second diskette after a good first one. RecordCauses has to be called before the
 * run, or nothing is collected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"
#include "text/text_limit.h"

namespace diskcat::testing {
namespace {

namespace fs = std::filesystem;

const char kReadFailure[] = "There was a problem reading the diskette.......";
const char kDriveHint[] = "There is no /dev/fd0: set DISKCAT_DRIVE_A to the drive or disk image.";

// The line under the read-failure message of each report, in order: a report starts with its
// bell, and its last frame counts.
void RecordCauses(RunHarness& run, std::map<std::size_t, std::string>& by_bell) {
  // Both objects are captured by reference and must outlive the run. Later frames of a report
  // overwrite its entry, so a frame shown before the cause was printed does no harm.
  run.display.on_show = [&run, &by_bell](const console::ScreenModel& shown) {
    if (shown.TrimmedRow(10) == kReadFailure) by_bell[run.Bells().size()] = shown.TrimmedRow(11);
  };
}

std::vector<std::string> Values(const std::map<std::size_t, std::string>& by_bell) {
  // The map is sorted by bell count, so the causes come out in the order of the reports.
  std::vector<std::string> values;
  for (const auto& [bell, cause] : by_bell) values.push_back(cause);
  return values;
}

FakeDiskette WithListing(const std::string& listing) {
  FakeDiskette disk;
  disk.raw_listing = listing;
  return disk;
}

struct CauseCase {
  const char* what;
  FakeDiskette disk;
  std::string master;  // MASTER.CAT's content
  bool master_missing;
  bool default_drive_missing;
  fakes::CommandOutcome listing_outcome;  // status 0: "dir" as the diskette makes it
  std::vector<std::string> causes;
};

// The length of causes is also the expected number of reports: an empty listing fails three line
// reads, a one-line listing two. The case with an overlong catalogue line also sets
// default_drive_missing, to show that the drive hint does not replace a cause that concerns
// another file.
std::vector<CauseCase> Cases() {
  // Ten characters over the longest text allowed, so reading this line from the master catalogue
  // must fail.
  const std::string long_line(text::kLongestText + 10, 'x');
  return {
      {"drive not ready", Unreadable(), "", false, false, {}, std::vector<std::string>(3, "Not ready reading drive A")},
      {"default drive missing", Unreadable(), "", false, true, {}, std::vector<std::string>(3, kDriveHint)},
      {"general failure", Labelled("DISK"), "", false, false, {1, "General failure reading drive A"},
       std::vector<std::string>(3, "General failure reading drive A")},
      {"listing command without a word", Labelled("DISK"), "", false, false, {2, ""},
       std::vector<std::string>(3, "The diskette could not be listed.")},
      {"master catalogue line too long", Labelled("DISK"), long_line + "\r\n", false, true, {},
       {"MASTER.CAT: Out of string space"}},
      {"master catalogue missing", Labelled("DISK"), "", true, false, {}, {"MASTER.CAT: File not found"}},
      {"listing cut after the volume line",
       WithListing(Lines({"", " Volume in drive A is CUT", " Volume Serial Number is 2EA0-8AF6"})), "", false, false,
       {}, {"dirx.txt: Input past end of file"}},
      {"one-line listing", WithListing(Lines({""})), "", false, false, {},
       std::vector<std::string>(2, "dirx.txt: Input past end of file")},
  };
}

TEST(ReadFailureCauseTest, TheFirstDisketteReportNamesTheCauseUnderTheMessage) {
  for (const CauseCase& c : Cases()) {
    RunHarness run(c.master);
    // The harness constructor has already written master.cat, so a missing catalogue can only be
    // arranged by removing it afterwards.
    if (c.master_missing) fs::remove("master.cat");
    run.default_drive_missing = c.default_drive_missing;
    run.interpreter.disk = c.disk;
    // The key has to match the program's command line exactly. Status 0 sets no outcome, which
    // leaves the listing to the diskette.
    if (c.listing_outcome.status != 0) run.interpreter.outcomes["dir A:>dirx.txt"] = c.listing_outcome;
    std::map<std::size_t, std::string> by_bell;
    RecordCauses(run, by_bell);
    run.keyboard.Press("CE");
    run.RunProgram();
    EXPECT_EQ(Values(by_bell), c.causes) << c.what;
    // The trap's own counter is compared as well, so a report that never showed its message or
    // shared a bell with another would be noticed.
    EXPECT_EQ(run.ReadFailureReports(), static_cast<int>(c.causes.size())) << c.what;
  }
}

TEST(ReadFailureCauseTest, TheCauseLineStandsBelowTheMessageInItsColour) {
  RunHarness run;
  run.SetUpAsAtStart();
  // One line makes two of the three reads fail, so the screen checked below is the one left by the
  // second report.
  run.WriteFile("dirx.txt", Lines({""}));
  run.cataloguer.ProbeListing();
  EXPECT_EQ(run.Row(10), kReadFailure);
  EXPECT_EQ(run.Row(11), "dirx.txt: Input past end of file");
  EXPECT_EQ(run.Screen().At(11, 1).attr, 0x8E);
  EXPECT_EQ(run.Row(12), "");
}

TEST(ReadFailureCauseTest, ALaterDisketteReportNamesTheDriveOrTheCatalogue) {
  struct LaterCase {
    const char* what;
    FakeDiskette second;
    bool output_catalogue_blocked;
    std::string cause;
  };
  const LaterCase cases[] = {
      {"drive not ready", Unreadable(), false, "Not ready reading drive A"},
      {"output catalogue unreadable", Labelled("SECOND"), true, "dirz.udt: File not found"},
  };
  for (const LaterCase& c : cases) {
    RunHarness run;
    InsertInTurn(run.interpreter, {Labelled("FIRST"), c.second});
    // The handler from InsertInTurn is kept by value and called first, so the right diskette is in
    // the drive before the output catalogue is blocked at listing 2.
    run.interpreter.before_listing = [&, insert = run.interpreter.before_listing](int listing) {
      insert(listing);
      if (listing != 2 || !c.output_catalogue_blocked) return;
      fs::remove("dirz.udt");
      // The name still exists but is now a directory, which the program reports as dirz.udt: File
      // not found.
      fs::create_directory("dirz.udt");
    };
    std::map<std::size_t, std::string> by_bell;
    RecordCauses(run, by_bell);
    run.keyboard.Press("CCE");
    run.RunProgram();
    // Without this check a run with no report at all would pass, because the loop below would have
    // nothing to compare. The number of reports is left open here; only their cause is fixed.
    ASSERT_FALSE(by_bell.empty()) << c.what;
    for (const std::string& cause : Values(by_bell)) EXPECT_EQ(cause, c.cause) << c.what;
  }
}

}  // namespace
}  // namespace diskcat::testing
