/*
 * Runs the whole program on scripted keys while the fake interpreter makes the copy aside or the
 * append fail, then checks the screens, the working files and what the next prompt offers. A
 * failure is an entry in the interpreter's outcomes, set before the run or from its listing hook.
 * The harness records the screen at each key, so screens_at_keys[i] is what key i, counted from 0,
 * answered; adding a key to a script moves the later indexes.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "dialogue/diskettes.h"
#include "dialogue/run_harness.h"
#include "dialogue/screen_texts.h"
#include "support/unfinished_append.h"

namespace diskcat::testing {
namespace {

// Both texts are looked up in the outcomes map and compared whole by the fake interpreter, so they
// must match the program's commands to the character. With one blank more the failure would never
// be injected.
const char kCopyAside[] = "copy dirx.txt diry.txt>nul";
const char kAppend[] = "copy dirz.udt + dirx.txt dirz.udt>nul";

struct WriteFailureCase {
  const char* what;
  const char* command;  // the command that fails
  fakes::CommandOutcome outcome;
  const char* file;    // the file the screen names
  // Normally the interpreter's message as it stands; an empty message with status 1 gives a
  // sentence naming the status instead.
  const char* reason;  // the line under it
};

// One test picks elements 0 and 4 as a refused append and a refused copy aside, so new cases
// belong at the end.
const WriteFailureCase kWriteFailures[] = {
    {"append refused", kAppend, {1, "Access denied"}, "dirz.udt", "Access denied"},
    {"append on a full disk", kAppend, {1, "Insufficient disk space"}, "dirz.udt", "Insufficient disk space"},
    {"append past the largest file", kAppend, {1, "File too large - dirz.udt"}, "dirz.udt",
     "File too large - dirz.udt"},
    {"append ended without a word", kAppend, {1, ""}, "dirz.udt", "The command interpreter ended with status 1."},
    {"copy aside refused", kCopyAside, {1, "Access denied"}, "diry.txt", "Access denied"},
};

void ExpectFailureScreen(const console::ScreenModel& shown, const WriteFailureCase& c) {
  EXPECT_EQ(shown.TrimmedRow(10), std::string("The catalogue could not be written: ") + c.file) << c.what;
  EXPECT_EQ(shown.At(10, 1).attr, 0x8E) << c.what;
  EXPECT_EQ(shown.TrimmedRow(11), c.reason) << c.what;
  EXPECT_EQ(shown.At(11, 1).attr, 0x0A) << c.what;
  EXPECT_EQ(shown.TrimmedRow(12), "") << c.what;
  EXPECT_EQ(shown.TrimmedRow(13), "This diskette was not catalogued.") << c.what;
  EXPECT_EQ(shown.TrimmedRow(15), "Press any key to continue.") << c.what;
}

// Row 15 is where the check for a repeated diskette prints its message. Seeing it here would point
// to a failed write that still left the diskette's name in diry.txt.
bool ShowsSameDisk(const std::vector<console::ScreenModel>& screens) {
  return std::any_of(screens.begin(), screens.end(), [](const console::ScreenModel& shown) {
    return shown.TrimmedRow(15).find("Same Disk") != std::string::npos;
  });
}

// The n-th listing finds the n-th diskette; the write fails for the diskette of listing
// `failing_listing` and works again from the listing after it, as once the operator fixed the cause.
void FailWritesOfListing(RunHarness& run, const WriteFailureCase& c, std::vector<FakeDiskette> diskettes,
                         int failing_listing) {
  InsertInTurn(run.interpreter, std::move(diskettes));
  // The init capture saves the hook that InsertInTurn installed before this assignment replaces
  // it. The case and the harness are held by reference, so both must outlive the run.
  run.interpreter.before_listing = [&run, &c, failing_listing, insert = run.interpreter.before_listing](int listing) {
    insert(listing);
    // The hook runs while dir is being carried out, after the outcome for dir was looked up, so
    // the entry takes hold from the commands that follow this listing.
    if (listing == failing_listing) run.interpreter.outcomes[c.command] = c.outcome;
    if (listing == failing_listing + 1) run.interpreter.outcomes.clear();
  };
}

// Listing 1 fails, and InsertInTurn offers the same diskette at listing 2, where the outcomes are
// cleared. C lists, x leaves the failure screen, C lists again and E ends the run, which makes
// four screens.
TEST(CatalogueWriteFailureTest, TheFirstDisketteIsNotCountedAsReadAndOfferedAgainIsCatalogued) {
  for (const WriteFailureCase& c : kWriteFailures) {
    RunHarness run;
    FailWritesOfListing(run, c, {Labelled("FIRST")}, 1);
    run.keyboard.Press("CxCE");
    run.RunProgram();

    ASSERT_EQ(run.screens_at_keys.size(), 4u) << c.what;
    ExpectFailureScreen(run.screens_at_keys[1], c);
    EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(9), kNextPrompt) << c.what;
    EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(7), "") << c.what << ": no name after Last Disk Read";
    EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(7), "[FIRST]") << c.what;
    EXPECT_FALSE(ShowsSameDisk(run.screens_at_keys)) << c.what;
    EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST")) << c.what;
    EXPECT_EQ(run.ReadFailureReports(), 0) << c.what;
  }
}

TEST(CatalogueWriteFailureTest, ALaterDisketteIsNotCountedAsReadAndOfferedAgainIsCatalogued) {
  for (const WriteFailureCase& c : kWriteFailures) {
    RunHarness run;
    // Listing 3 is past the two diskettes and finds SECOND again: min(3, 2) - 1 is index 1.
    FailWritesOfListing(run, c, {Labelled("FIRST"), Labelled("SECOND")}, 2);
    run.keyboard.Press("CCxCE");
    run.RunProgram();

    ASSERT_EQ(run.screens_at_keys.size(), 5u) << c.what;
    EXPECT_EQ(run.screens_at_keys[1].TrimmedRow(7), "[FIRST]") << c.what;
    ExpectFailureScreen(run.screens_at_keys[2], c);
    EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(9), kNextPrompt) << c.what;
    // The name of FIRST is gone as well, although its listing was written.
    EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(7), "") << c.what << ": no name after Last Disk Read";
    EXPECT_EQ(run.screens_at_keys[4].TrimmedRow(7), "[SECOND]") << c.what;
    EXPECT_FALSE(ShowsSameDisk(run.screens_at_keys)) << c.what;
    EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST") + CatalogueOf("SECOND")) << c.what;
    EXPECT_EQ(run.ReadFailureReports(), 0) << c.what;
  }
}

TEST(CatalogueWriteFailureTest, AFailedCopyAsideAppendsNothing) {
  RunHarness run;
  run.interpreter.disk = Labelled("FIRST");
  run.interpreter.outcomes[kCopyAside] = {1, "Access denied"};
  run.keyboard.Press("CxE");
  run.RunProgram();
  EXPECT_EQ(std::count(run.Commands().begin(), run.Commands().end(), kAppend), 0);
  EXPECT_EQ(run.File("dirz.udt"), "");
}

TEST(CatalogueWriteFailureTest, AFailedAppendLeavesAPreviousListingThatNamesNoDiskette) {
  RunHarness run;
  run.interpreter.disk = Labelled("FIRST");
  run.interpreter.outcomes[kAppend] = {1, "Access denied"};
  std::string previous_listing_at_prompt;
  // The harness's own hook runs first, so the screen of the current key is already counted: size 3
  // means the E at the prompt after the failure.
  run.keyboard.on_key = [&, record = run.keyboard.on_key] {
    record();
    if (run.screens_at_keys.size() == 3) previous_listing_at_prompt = run.File("diry.txt");
  };
  run.keyboard.Press("CxE");
  run.RunProgram();
  // An empty first line cannot equal a bracketed name, so the same diskette offered again is not
  // taken for the previous one.
  EXPECT_EQ(previous_listing_at_prompt, "\r\n");
  EXPECT_EQ(run.File("dirz.udt"), "");
}

TEST(CatalogueWriteFailureTest, TheKeyThatEndsTheFailureScreenIsNotTakenByTheNextPrompt) {
  RunHarness run;
  run.interpreter.disk = Labelled("FIRST");
  run.interpreter.outcomes[kAppend] = {1, "Access denied"};
  // The first E ends the failure screen and the second ends the run. If one E did both, two
  // screens would be recorded instead of three.
  run.keyboard.Press("CEE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 3u);
  EXPECT_EQ(run.screens_at_keys[1].TrimmedRow(13), "This diskette was not catalogued.");
  EXPECT_EQ(run.screens_at_keys[2].TrimmedRow(9), kNextPrompt);
}

// C typed during the listing's pause, as an operator hurrying to the next diskette does, waits
// for the next prompt; the failure screen discards it and waits for a key pressed after it.
TEST(CatalogueWriteFailureTest, AKeyTypedAheadDuringTheListingDoesNotDismissTheFailureUnseen) {
  for (const WriteFailureCase& c : {kWriteFailures[0], kWriteFailures[4]}) {
    RunHarness run;
    run.interpreter.disk = Labelled("FIRST");
    run.interpreter.outcomes[c.command] = c.outcome;
    run.keyboard.Press("C");
    // This early C accounts for screen 1, so the failure screen that x answers is screen 2.
    run.keyboard.PressAt(std::chrono::milliseconds(3500), 'C');  // inside the listing's pause
    run.keyboard.Press("xE");
    run.RunProgram();
    ASSERT_EQ(run.screens_at_keys.size(), 4u) << c.what;
    ExpectFailureScreen(run.screens_at_keys[2], c);
    EXPECT_EQ(run.screens_at_keys[3].TrimmedRow(9), kNextPrompt) << c.what;
  }
}

bool ShowsFailureScreen(const std::vector<console::ScreenModel>& screens) {
  return std::any_of(screens.begin(), screens.end(), [](const console::ScreenModel& shown) {
    return shown.TrimmedRow(13) == "This diskette was not catalogued.";
  });
}

// Killed after its append was on the disk, the interpreter still ends in failure: the diskette is
// in the catalogue, and the run says so.
TEST(CatalogueWriteFailureTest, AnAppendKilledOnceItWasDoneCountsAsCatalogued) {
  RunHarness run;
  run.interpreter.disk = Labelled("FIRST");
  // Death by signal 9 gives the shell status 137; the true makes the fake carry out the append all
  // the same.
  run.interpreter.outcomes[kAppend] = {128 + SIGKILL, "", true};
  run.keyboard.Press("CE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 2u);
  EXPECT_FALSE(ShowsFailureScreen(run.screens_at_keys));
  EXPECT_EQ(run.screens_at_keys[1].TrimmedRow(7), "[FIRST]");
  EXPECT_EQ(run.File("dirz.udt"), CatalogueOf("FIRST"));
}

// Killed part-way, it leaves half a listing and its rollback record: both go at once, before the
// failure screen says the diskette is not catalogued.
TEST(CatalogueWriteFailureTest, AnAppendKilledPartWayIsUndoneBeforeTheRunGoesOn) {
  RunHarness run;
  run.interpreter.disk = Labelled("FIRST");
  run.interpreter.outcomes[kAppend] = {128 + SIGKILL, ""};
  // The hook runs before the failing outcome is applied, and Fail leaves dirz.udt alone, so the
  // half listing made here is what the program finds.
  run.interpreter.before_command = [](const std::string& command) {
    if (command != kAppend) return;
    ::close(LeaveUnfinishedAppend("dirz.udt", "[HALF]\r\nGA"));
  };
  std::string catalogue_at_failure_screen;
  // Starts as true so that the test fails if the hook never reaches the second key.
  bool record_at_failure_screen = true;
  run.keyboard.on_key = [&, record = run.keyboard.on_key] {
    record();
    if (run.screens_at_keys.size() != 2) return;
    catalogue_at_failure_screen = run.File("dirz.udt");
    record_at_failure_screen = ::access(".dirz.udt.rollback", F_OK) == 0;
  };
  run.keyboard.Press("CxE");
  run.RunProgram();
  ASSERT_EQ(run.screens_at_keys.size(), 3u);
  EXPECT_EQ(run.screens_at_keys[1].TrimmedRow(13), "This diskette was not catalogued.");
  EXPECT_EQ(catalogue_at_failure_screen, "");
  EXPECT_FALSE(record_at_failure_screen);
}

}  // namespace
}  // namespace diskcat::testing
