// The bridge with real children on a real pseudo-terminal and the real console over fakes.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fakes/fake_platform.h"
#include "dos/system_error.h"
#include "shell/pty_process_starter.h"
#include "shell/run_command.h"

using namespace diskcat::shell;

namespace diskcat {
namespace {

namespace fs = std::filesystem;
using fakes::FakeClock;
using fakes::FakeEnvironment;
using fakes::FakeKeyboard;

// Remembers, for every frame drawn, whether the cursor was shown and where.
class FrameRecorder : public fakes::FakeDisplay {
 public:
  using FakeDisplay::FakeDisplay;
  struct Frame {
    bool cursor_visible;
    int row, column;
    std::string row_text;
  };
  // The values are copied out at once because the screen goes on changing after the frame is
  // drawn. The base class is still called, so its own handling of the frame is kept.
  void Show(const console::ScreenModel& screen) override {
    FakeDisplay::Show(screen);
    const int row = screen.CursorRow();
    frames.push_back({screen.CursorVisible(), row, screen.CursorColumn(), screen.TrimmedRow(row)});
  }
  std::vector<Frame> frames;
};

// Gives each test a directory of its own, a bridge over a fake keyboard and display, and
// record-args as the interpreter, which writes its arguments to a file. Tests that need other
// behaviour point COMSPEC at the probe and pass its mode as the command text.
class RunCommandInterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("diskcat-bridge-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
    args_file_ = directory_ / "args";
    // This goes into the real environment, which the child inherits; COMSPEC goes into the fake
    // one, which the bridge reads.
    setenv("RECORD_ARGS_FILE", args_file_.c_str(), 1);
    environment_.values["COMSPEC"] = RECORD_ARGS_PATH;
    console_.SelectTextScreen();
  }
  void TearDown() override {
    // A test may have moved into directory_, so the process leaves it before it is deleted.
    fs::current_path(working_directory_);
    unsetenv("RECORD_ARGS_FILE");
    fs::remove_all(directory_);
  }

  // Each call makes a new bridge. Exit status, message and label are asked of the bridge, so a
  // test that needs them afterwards keeps it in a variable.
  CommandBridge Bridge() { return CommandBridge(console_, starter_, environment_, directory_.string()); }

  // The arguments record-args received, split at the NUL after each.
  std::vector<std::string> RecordedArguments() {
    std::ifstream in(args_file_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // Bytes "a\0b\0" give "a" and "b"; an empty argument gives an empty string, anything after the
    // last NUL is dropped, and a missing file gives an empty list.
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(bytes.substr(start, end - start));
    }
    return arguments;
  }

  const console::ScreenModel& Screen() { return console_.screen(); }

  const fs::path working_directory_ = fs::current_path();
  fs::path directory_;
  fs::path args_file_;
  // Declared before the display, keyboard and console because members are built in this order and
  // those three are constructed from the clock.
  FakeClock clock_;
  FrameRecorder display_{clock_};
  FakeKeyboard keyboard_{clock_};
  runtime::Console console_{display_, keyboard_, clock_};
  FakeEnvironment environment_;
  PtyProcessStarter starter_;
};

TEST_F(RunCommandInterpreterTest, CommandTextsArriveUnchangedAndNoShellSeesThem) {
  // The command runs where the test does: a shell would make "pwned" there. A relative name keeps
  // the text within the longest command whatever the temporary directory's path.
  fs::current_path(directory_);
  const std::string texts[] = {
      "dir A:>dirx.txt",
      "copy dirz.udt + dirx.txt dirz.udt>nul",
      "x; touch pwned $(id) `id` | cat && echo &",
      "  two  blanks  ",
      "say \"quoted\" 'single' \\back\\slash *.* ?",
      std::string(124, 'L'),
  };
  for (const std::string& text : texts) {
    // Without this, a run that recorded nothing would be compared with the previous text's file.
    fs::remove(args_file_);
    Bridge().RunCommand(text);
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{RECORD_ARGS_PATH, "/C", text}));
  }
  EXPECT_FALSE(fs::exists(directory_ / "pwned"));
}

TEST_F(RunCommandInterpreterTest, OutputLandsOnTheScreenAtTheCursor) {
  console_.MoveCursor(5, 10);
  Bridge().RunCommand("dir A:>dirx.txt");
  // Columns count from 1, so text starting at column 10 has nine blanks before it; the line end
  // then takes the cursor to row 6, column 1.
  EXPECT_EQ(Screen().TrimmedRow(5), std::string(9, ' ') + "record-args ran");
  EXPECT_EQ(Screen().CursorRow(), 6);
  EXPECT_EQ(Screen().CursorColumn(), 1);
  EXPECT_FALSE(Screen().CursorVisible());
  EXPECT_FALSE(display_.last().CursorVisible()) << "the hidden cursor must be drawn too";
  EXPECT_EQ(display_.last().TrimmedRow(5), Screen().TrimmedRow(5));
}

TEST_F(RunCommandInterpreterTest, KeysTypedWhileItRunsReachItAndTheirEchoIsShown) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  // The backspace takes back the X, so "LABX", backspace, "EL" is read as "LABEL".
  for (char key : std::string("LABX\bEL\r")) keyboard_.PressAt(clock_.Now(), key);
  Bridge().RunCommand("readline");
  EXPECT_EQ(Screen().TrimmedRow(1), "Name? LABEL");
  EXPECT_EQ(Screen().TrimmedRow(2), "got[LABEL]");
  EXPECT_TRUE(keyboard_.Exhausted());
}

TEST_F(RunCommandInterpreterTest, KeysItDidNotAskForNeverReachItAndAreTheNextKeysRead) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  // Five keys wait from the start, but the probe stops asking at Enter, so "c" and "d" must remain
  // for the console in that order.
  for (char key : std::string("ab\rcd")) keyboard_.PressAt(clock_.Now(), key);
  Bridge().RunCommand("readline");
  EXPECT_EQ(Screen().TrimmedRow(2), "got[ab]");
  EXPECT_EQ(Screen().TrimmedRow(3), "") << "the probe found keys it had not asked for";
  EXPECT_EQ(console_.ReadKey(), "c");
  EXPECT_EQ(console_.ReadKey(), "d");
}

TEST_F(RunCommandInterpreterTest, KeysWaitingBeforeTheCommandStartedAreTheFirstItGets) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  for (char key : std::string("ok\r")) keyboard_.PressAt(clock_.Now(), key);
  console_.Pause(1);  // the keys end it and wait in the console's buffer
  Bridge().RunCommand("readline");
  EXPECT_EQ(Screen().TrimmedRow(2), "got[ok]");
}

// What it told on the request descriptor just before it ended is read after the end too.
TEST_F(RunCommandInterpreterTest, TheLabelItToldIsKnownAfterItEndedAndIsNoKeyRequest) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  keyboard_.PressAt(clock_.Now(), 'y');
  keyboard_.PressAt(clock_.Now(), 'z');
  CommandBridge bridge = Bridge();
  bridge.RunCommand("tell-label");
  EXPECT_EQ(bridge.LastExitStatus(), 1);
  EXPECT_EQ(bridge.LastLabelTried(), "kkkkk");
  EXPECT_EQ(bridge.LastMessage(), "Write protect error writing drive A");
  // The one key request took 'y'. Had the label's bytes counted as requests too, 'z' would be
  // gone.
  EXPECT_EQ(console_.ReadKey(), "z") << "no key was handed over for the bytes of the label";
  bridge.RunCommand("no-newline");
  EXPECT_EQ(bridge.LastLabelTried(), std::nullopt) << "each command tells its own";
}

TEST_F(RunCommandInterpreterTest, CtrlCInterruptsTheCommandAndTheRunGoesOn) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  keyboard_.PressAt(clock_.Now() + std::chrono::seconds(1), '\x03');
  keyboard_.PressAt(clock_.Now() + std::chrono::seconds(2), 'n');
  CommandBridge bridge = Bridge();
  bridge.RunCommand("wait-for-signal");
  // SIGINT is 2, so the status is 130. Only the Ctrl+C is used up; the later 'n' stays for the
  // console.
  EXPECT_EQ(bridge.LastExitStatus(), 128 + SIGINT);
  EXPECT_EQ(console_.ReadKey(), "n");
}

// Counts the waits of a running command.
class CountingKeyboard : public FakeKeyboard {
 public:
  using FakeKeyboard::FakeKeyboard;
  std::optional<std::uint8_t> WaitKeyOrReady(std::span<pollfd> watched) override {
    ++waits;
    return FakeKeyboard::WaitKeyOrReady(watched);
  }
  int waits = 0;
};

TEST_F(RunCommandInterpreterTest, AQuietCommandIsWaitedForWithoutWakingUpOnATimer) {
  // The probe writes two lines, closes its terminal and stays quiet for a third of a second.
  CountingKeyboard counting(clock_);
  runtime::Console console(display_, counting, clock_);
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  CommandBridge(console, starter_, environment_, directory_.string()).RunCommand("close-and-linger");
  // A few waits cover the output, the closing and the exit. Waking every 10 ms would make over
  // thirty in a third of a second.
  EXPECT_LE(counting.waits, 6);
}

TEST_F(RunCommandInterpreterTest, CursorIsShownAtTheOutputPositionWhileItRuns) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  keyboard_.PressAt(clock_.Now(), '\r');
  Bridge().RunCommand("readline");
  bool seen_at_prompt = false;
  for (const auto& frame : display_.frames) {
    // "Name? " fills six columns, so the cursor waits in column 7; the row text is trimmed and
    // loses the blank. The last matching frame decides.
    if (frame.row_text == "Name?" && frame.column == 7) seen_at_prompt = frame.cursor_visible;
  }
  EXPECT_TRUE(seen_at_prompt);
  EXPECT_FALSE(display_.frames.back().cursor_visible);
}

TEST_F(RunCommandInterpreterTest, OutputLeftOnTheLastRowIsFollowedByANewLine) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  console_.MoveCursor(25, 1);
  Bridge().RunCommand("no-newline");
  // The text stays on row 25 while the cursor ends at the start of row 24, so the new line must
  // not push "abc" up.
  EXPECT_EQ(Screen().TrimmedRow(25), "abc");
  EXPECT_EQ(Screen().CursorRow(), 24);
  EXPECT_EQ(Screen().CursorColumn(), 1);
}

TEST_F(RunCommandInterpreterTest, OutputEndingElsewhereLeavesTheCursorWhereItWas) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  console_.MoveCursor(3, 1);
  Bridge().RunCommand("no-newline");
  EXPECT_EQ(Screen().CursorRow(), 3);
  // Three characters written from column 1 leave the cursor in column 4, and no new line is added.
  EXPECT_EQ(Screen().CursorColumn(), 4);
}

TEST_F(RunCommandInterpreterTest, AnInterpreterThatClosesItsOutputEarlyIsWaitedFor) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  Bridge().RunCommand("close-and-linger");
  EXPECT_EQ(Screen().TrimmedRow(2), "closing");
}

struct StatusCase {
  const char* mode;
  int status;
};

TEST_F(RunCommandInterpreterTest, TheInterpretersExitStatusIsKeptSignalsAs128Plus) {
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  // An exit status passes unchanged up to 255; a signal gives 128 plus its number, so 15 becomes
  // 143 and 9 becomes 137.
  const StatusCase cases[] = {{"exit:0", 0}, {"exit:1", 1}, {"exit:255", 255}, {"signal:15", 143}, {"signal:9", 137}};
  for (const StatusCase& c : cases) {
    CommandBridge bridge = Bridge();
    bridge.RunCommand(c.mode);
    EXPECT_EQ(bridge.LastExitStatus(), c.status) << c.mode;
    EXPECT_EQ(bridge.LastMessage(), std::string("ending by ") + c.mode);
  }
}

TEST_F(RunCommandInterpreterTest, AMissingInterpreterFailsWithIllegalFunctionCall) {
  environment_.values["COMSPEC"] = (directory_ / "no-such-cmd").string();
  try {
    Bridge().RunCommand("dir A:>dirx.txt");
    // FAIL returns from the test, so the cursor check below is reached only after the expected
    // exception.
    FAIL() << "no error";
  } catch (const dos::SystemError& e) {
    EXPECT_EQ(e.number(), dos::kIllegalFunctionCall);
  }
  EXPECT_FALSE(Screen().CursorVisible());
}

TEST_F(RunCommandInterpreterTest, AnInterpreterThatCannotStartCountsAsAFailureWithNoMessage) {
  CommandBridge bridge = Bridge();
  environment_.values["COMSPEC"] = PTY_PROBE_PATH;
  // A successful command first leaves status 0 and a message, so the failed start has to replace
  // both to pass.
  bridge.RunCommand("exit:0");
  environment_.values["COMSPEC"] = (directory_ / "no-such-cmd").string();
  EXPECT_THROW(bridge.RunCommand("exit:0"), dos::SystemError);
  EXPECT_NE(bridge.LastExitStatus(), 0);
  EXPECT_EQ(bridge.LastMessage(), "");
}

TEST_F(RunCommandInterpreterTest, WithoutComspecDiskcatCmdBesideDiskcatIsStarted) {
  const fs::path beside = directory_ / "diskcat-cmd";
  // The link puts record-args under the name the bridge looks for. The recorded first argument
  // must be the link's own path, not that of its target.
  fs::create_symlink(RECORD_ARGS_PATH, beside);
  for (std::optional<std::string> comspec : {std::optional<std::string>(""), std::optional<std::string>()}) {
    fs::remove(args_file_);
    // Erasing first matters in the second round, where the empty value of the first would
    // otherwise remain.
    environment_.values.erase("COMSPEC");
    if (comspec) environment_.values["COMSPEC"] = *comspec;
    Bridge().RunCommand("mode co80");
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{beside.string(), "/C", "mode co80"}))
        << (comspec ? "empty COMSPEC" : "no COMSPEC");
  }
}

TEST_F(RunCommandInterpreterTest, TheBuiltInterpreterAnswersOnTheSameScreen) {
  environment_.values.erase("COMSPEC");
  // The bridge gets the directory of the built diskcat-cmd as its own, so with COMSPEC gone it
  // finds that program there.
  CommandBridge bridge(console_, starter_, environment_, fs::path(DISKCAT_CMD_PATH).parent_path().string());
  console_.MoveCursor(4, 1);
  bridge.RunCommand("dir B:");
  EXPECT_EQ(Screen().TrimmedRow(4), "Invalid drive specification");
  EXPECT_EQ(Screen().CursorRow(), 5);
}

}  // namespace
}  // namespace diskcat
