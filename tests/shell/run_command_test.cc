// The bridge's decisions, with a starter that starts nothing: which program, which arguments,
// which error.

#include "shell/run_command.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fakes/fake_platform.h"
#include "services/system_error.h"

namespace diskcat {
namespace {

using fakes::FakeClock;
using fakes::FakeDisplay;
using fakes::FakeEnvironment;
using fakes::FakeKeyboard;

// Refuses every start with a chosen errno and remembers what it was asked to start.
class RefusingStarter : public ProcessStarter {
 public:
  explicit RefusingStarter(int error) : error_(error) {}
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, int& error) override {
    started.push_back(argv);
    error = error_;
    return nullptr;
  }
  std::vector<std::vector<std::string>> started;

 private:
  int error_;
};

class RunCommandTest : public ::testing::Test {
 protected:
  // The number of the error RunCommand failed with, 0 when it did not fail.
  int ErrorRunning(CommandBridge& bridge, std::string_view text) {
    try {
      bridge.RunCommand(text);
    } catch (const SystemError& e) {
      return e.number();
    }
    return 0;
  }

  FakeClock clock;
  FakeDisplay display{clock};
  FakeKeyboard keyboard{clock};
  Console console{display, keyboard, clock};
  FakeEnvironment environment;
};

struct StartErrorCase {
  int errno_value;
  int error;
};

TEST_F(RunCommandTest, StartFailureIsOutOfMemoryOnlyWhenMemoryOrProcessesRanOut) {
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
  ErrorRunning(bridge, "copy dirz.udt + dirx.txt dirz.udt>nul");
  ASSERT_EQ(starter.started.size(), 1u);
  EXPECT_EQ(starter.started[0],
            (std::vector<std::string>{"/usr/local/bin/my-cmd", "/C", "copy dirz.udt + dirx.txt dirz.udt>nul"}));
}

TEST_F(RunCommandTest, TextsUpTo124CharactersAreHandedOverLongerOnesAreRefused) {
  RefusingStarter starter(ENOENT);
  CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
  EXPECT_EQ(ErrorRunning(bridge, std::string(125, 'x')), kIllegalFunctionCall);
  EXPECT_TRUE(starter.started.empty()) << "a refused text must not start the interpreter";
  ErrorRunning(bridge, std::string(124, 'x'));
  ErrorRunning(bridge, "");
  ASSERT_EQ(starter.started.size(), 2u);
  EXPECT_EQ(starter.started[0][2], std::string(124, 'x'));
  EXPECT_EQ(starter.started[1][2], "");
}

TEST_F(RunCommandTest, AFailedStartLeavesTheCursorHidden) {
  console.SelectTextScreen();
  RefusingStarter starter(ENOENT);
  CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
  ErrorRunning(bridge, "mode co80");
  EXPECT_FALSE(console.screen().CursorVisible());
}

struct PathCase {
  const char* name;
  std::optional<std::string> comspec;
  std::string own_directory;
  std::string interpreter;
};

TEST_F(RunCommandTest, InterpreterIsComspecWhenSetAndNotEmptyElseDiskcatCmdBesideDiskcat) {
  const PathCase cases[] = {
      {"comspec set", "/usr/bin/other-cmd", "/opt/diskcat/bin", "/usr/bin/other-cmd"},
      {"comspec taken as written", "relative cmd", "/opt/diskcat/bin", "relative cmd"},
      {"comspec empty", "", "/opt/diskcat/bin", "/opt/diskcat/bin/diskcat-cmd"},
      {"comspec unset", std::nullopt, "/opt/diskcat/bin", "/opt/diskcat/bin/diskcat-cmd"},
      {"diskcat in the root", std::nullopt, "/", "/diskcat-cmd"},
  };
  for (const PathCase& c : cases) {
    environment.values.clear();
    if (c.comspec) environment.values["COMSPEC"] = *c.comspec;
    RefusingStarter starter(ENOENT);
    CommandBridge bridge(console, starter, environment, c.own_directory);
    EXPECT_EQ(bridge.InterpreterPath(), c.interpreter) << c.name;
  }
}

}  // namespace
}  // namespace diskcat
