/*
 * Checks the environment reader against this process's real variables, and the interpreter choice
 * that rests on it, while a guard object puts the variables back after each test.
 */
#include "shell/process_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "fakes/fake_platform.h"
#include "shell/run_command.h"
#include "shell/pty_process_starter.h"

namespace diskcat {
namespace {

// Sets variables of this process for one test and restores them afterwards.
class ScopedVariables {
 public:
  // The old value is copied into a string before the change, since setenv or unsetenv may
  // invalidate the pointer getenv gave. A null `value` unsets the variable.
  void Set(const char* name, const char* value) {
    if (const char* old = getenv(name)) saved_.emplace_back(name, std::string(old));
    else saved_.emplace_back(name, std::nullopt);
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariables() {
    // Newest first, because a variable set twice has two entries: COMSPEC below is saved with its
    // original value, then as unset, and only undoing in reverse ends with the original.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ProcessEnvironmentTest, ReadsSetEmptyAndMissingVariables) {
  ScopedVariables variables;
  variables.Set("DISKCAT_TEST_SET", "C:\\COMMAND.COM");
  variables.Set("DISKCAT_TEST_EMPTY", "");
  variables.Set("DISKCAT_TEST_MISSING", nullptr);
  shell::ProcessEnvironment environment;
  EXPECT_EQ(environment.Get("DISKCAT_TEST_SET"), "C:\\COMMAND.COM");
  EXPECT_EQ(environment.Get("DISKCAT_TEST_EMPTY"), "");
  EXPECT_EQ(environment.Get("DISKCAT_TEST_MISSING"), std::nullopt);
}

TEST(ProcessEnvironmentTest, OnlyTheUpperCaseComspecNamesTheInterpreter) {
  ScopedVariables variables;
  variables.Set("COMSPEC", nullptr);
  variables.Set("comspec", "/usr/bin/lower-cmd");
  variables.Set("Comspec", "/usr/bin/mixed-cmd");
  fakes::FakeClock clock;
  fakes::FakeDisplay display{clock};
  fakes::FakeKeyboard keyboard{clock};
  runtime::Console console{display, keyboard, clock};
  shell::ProcessEnvironment environment;
  shell::PtyProcessStarter starter;
  shell::CommandBridge bridge(console, starter, environment, "/opt/diskcat/bin");
  EXPECT_EQ(bridge.InterpreterPath(), "/opt/diskcat/bin/diskcat-cmd");
  // The same bridge must see the change, so the variable is read at each call.
  variables.Set("COMSPEC", "/usr/bin/upper-cmd");
  EXPECT_EQ(bridge.InterpreterPath(), "/usr/bin/upper-cmd");
}

}  // namespace
}  // namespace diskcat
