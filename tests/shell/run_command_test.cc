// The bridge's decisions, with a starter that starts nothing: which program, which arguments,
// which error.

#include "shell/run_command.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fakes/fake_child.h"
#include "fakes/fake_platform.h"
#include "dos/system_error.h"

using namespace diskcat::dos;
using namespace diskcat::shell;

namespace diskcat {
namespace {

using fakes::FakeClock;
using fakes::FakeDisplay;
using fakes::FakeEnvironment;
using fakes::FakeKeyboard;

// Refuses every start with a chosen errno and remembers what it was asked to start.
class RefusingStarter : public console::ProcessStarter {
 public:
  explicit RefusingStarter(int error) : error_(error) {}
  std::unique_ptr<console::ChildProcess> Start(const std::vector<std::string>& argv, int& error) override {
    // The arguments are recorded before the refusal, so tests can inspect them although nothing
    // ever runs.
    started.push_back(argv);
    error = error_;
    return nullptr;
  }
  std::vector<std::vector<std::string>> started;

 private:
  int error_;
};

// Starts children that write the given output and end with the given status, one per command.
class ScriptedStarter : public console::ProcessStarter {
 public:
  std::unique_ptr<console::ChildProcess> Start(const std::vector<std::string>&, int&) override {
    // The arguments are ignored. at() throws when a test runs more commands than it scripted,
    // instead of reading past the end.
    fakes::CommandOutcome next = outcomes.at(started++);
    return std::make_unique<fakes::FakeChild>(next.message, next.status);
  }
  std::vector<fakes::CommandOutcome> outcomes;
  std::size_t started = 0;
};

class RunCommandTest : public ::testing::Test {
 protected:
  // The number of the error RunCommand failed with, 0 when it did not fail.
  int ErrorRunning(CommandBridge& bridge, std::string_view text) {
    // Only a SystemError becomes a number; another exception leaves this function and fails the
    // test.
    try {
      bridge.RunCommand(text);
    } catch (const SystemError& e) {
      return e.number();
    }
    return 0;
  }

  // Has to come before the members built from it.
  FakeClock clock;
  FakeDisplay display{clock};
  FakeKeyboard keyboard{clock};
  runtime::Console console{display, keyboard, clock};
  FakeEnvironment environment;
};

struct StartErrorCase {
  int errno_value;
  int error;
};

TEST_F(RunCommandTest, StartFailureIsOutOfMemoryOnlyWhenMemoryOrProcessesRanOut) {
  // ENOMEM and EAGAIN, which fork gives at the process limit, map to out of memory. EMFILE is a
  // shortage too, but of descriptors, and falls under illegal function call with the rest.
  const StartErrorCase cases[] = {{ENOMEM, kOutOfMemory}, {EAGAIN, kOutOfMemory},
                                  {ENOENT, kIllegalFunctionCall}, {EACCES, kIllegalFunctionCall},
                                  {ENOEXEC, kIllegalFunctionCall}, {EMFILE, kIllegalFunctionCall}};
  for (const StartErrorCase& c : cases) {
    RefusingStarter starter(c.errno_value);
    CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
    EXPECT_EQ(ErrorRunning(bridge, "dir A:>dirx.txt"), c.error) << "errno " << c.errno_value;
  }
}

TEST_F(RunCommandTest, ArgumentsAreInterpreterSlashCAndTheTextUnchanged) {
  RefusingStarter starter(ENOENT);
  environment.values["COMSPEC"] = "/usr/local/bin/my-cmd";
  CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
  // The start is refused after its arguments are recorded, so the error number is of no interest
  // here.
  ErrorRunning(bridge, "copy dirz.udt + dirx.txt dirz.udt>nul");
  ASSERT_EQ(starter.started.size(), 1u);
  // The whole text is one argument: its blanks do not split it, and the `+` and `>` are left for
  // the interpreter to deal with.
  EXPECT_EQ(starter.started[0],
            (std::vector<std::string>{"/usr/local/bin/my-cmd", "/C", "copy dirz.udt + dirx.txt dirz.udt>nul"}));
}

TEST_F(RunCommandTest, TextsUpTo124CharactersAreHandedOverLongerOnesAreRefused) {
  RefusingStarter starter(ENOENT);
  CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
  // 125 is the first length refused, and the length is checked before any start, so only the two
  // later calls reach the starter.
  EXPECT_EQ(ErrorRunning(bridge, std::string(125, 'x')), kIllegalFunctionCall);
  EXPECT_TRUE(starter.started.empty()) << "a refused text must not start the interpreter";
  ErrorRunning(bridge, std::string(124, 'x'));
  ErrorRunning(bridge, "");
  ASSERT_EQ(starter.started.size(), 2u);
  // Index 2 is the text, after the program and "/C".
  EXPECT_EQ(starter.started[0][2], std::string(124, 'x'));
  EXPECT_EQ(starter.started[1][2], "");
}

TEST_F(RunCommandTest, AFailedStartLeavesTheCursorHidden) {
  console.SelectTextScreen();
  RefusingStarter starter(ENOENT);
  CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
  ErrorRunning(bridge, "mode co80");
  // The cursor is shown while a command runs, so the failing path also has to end with it hidden.
  EXPECT_FALSE(console.screen().CursorVisible());
}

struct MessageCase {
  const char* name;
  std::string output;
  std::string message;
};

TEST_F(RunCommandTest, LastMessageIsTheLastLineWithTextOfTheLastCommand) {
  // In the erased echo, "FX" is followed by backspace, blank, backspace, which wipes the X, and
  // "OO" then makes "FOO". Line ends are cut and empty lines at the end skipped, but blanks at
  // both ends of the line stay.
  const MessageCase cases[] = {
      {"one line", "Insufficient disk space\r\n", "Insufficient disk space"},
      {"last of several", "Access denied\r\nFile too large - dirz.udt\r\n", "File too large - dirz.udt"},
      {"blank lines after it", "Not ready reading drive A\r\n\r\n\n\r", "Not ready reading drive A"},
      {"no line end", "abc", "abc"},
      {"blanks kept", "        1 file(s) copied \r\n", "        1 file(s) copied "},
      {"erased echo", "Label? FX\b \bOO\r\n", "Label? FOO"},
      {"code page 437 bytes", "\x82t\xe9\x01\r\n", "\x82t\xe9\x01"},
      {"line ends only", "\r\n\r\n", ""},
      {"nothing written", "", ""},
  };
  for (const MessageCase& c : cases) {
    ScriptedStarter starter;
    // The earlier command leaves a message behind, so the cases that expect an empty one prove
    // that each command starts afresh.
    starter.outcomes = {{0, "earlier command\r\n"}, {0, c.output}};
    CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
    bridge.RunCommand("copy dirx.txt diry.txt>nul");
    bridge.RunCommand("copy dirz.udt + dirx.txt dirz.udt>nul");
    EXPECT_EQ(bridge.LastMessage(), c.message) << c.name;
  }
}

TEST_F(RunCommandTest, LastExitStatusIsThatOfTheLastCommand) {
  ScriptedStarter starter;
  // The 0 after the 1 shows that a failure does not stick.
  starter.outcomes = {{0, ""}, {1, "Access denied\r\n"}, {0, ""}, {130, ""}};
  CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
  EXPECT_EQ(bridge.LastExitStatus(), 0) << "before any command";
  std::vector<int> statuses;
  for (int i = 0; i < 4; ++i) {
    bridge.RunCommand("dir A:>dirx.txt");
    statuses.push_back(bridge.LastExitStatus());
  }
  EXPECT_EQ(statuses, (std::vector<int>{0, 1, 0, 130}));
}

struct PathCase {
  const char* name;
  // Unset and empty are separate cases here, though both lead to the same fallback.
  std::optional<std::string> comspec;
  std::string own_directory;
  std::string interpreter;
};

TEST_F(RunCommandTest, InterpreterIsComspecWhenSetAndNotEmptyElseDiskcatCmdBesideDiskcat) {
  // A COMSPEC value is neither split at its blank nor joined to a directory. For the root the
  // result is "/diskcat-cmd", with a single slash.
  const PathCase cases[] = {
      {"comspec set", "/usr/bin/other-cmd", "/opt/diskcat/bin", "/usr/bin/other-cmd"},
      {"comspec taken as written", "relative cmd", "/opt/diskcat/bin", "relative cmd"},
      {"comspec empty", "", "/opt/diskcat/bin", "/opt/diskcat/bin/diskcat-cmd"},
      {"comspec unset", std::nullopt, "/opt/diskcat/bin", "/opt/diskcat/bin/diskcat-cmd"},
      {"diskcat in the root", std::nullopt, "/", "/diskcat-cmd"},
  };
  for (const PathCase& c : cases) {
    // Without this, an unset case would still see the previous case's COMSPEC.
    environment.values.clear();
    if (c.comspec) environment.values["COMSPEC"] = *c.comspec;
    RefusingStarter starter(ENOENT);
    CommandBridge bridge(console, starter, environment, c.own_directory);
    EXPECT_EQ(bridge.InterpreterPath(), c.interpreter) << c.name;
  }
}

}  // namespace
}  // namespace diskcat
