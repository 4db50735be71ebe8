#include "shell/pty_process_starter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "child_output.h"

namespace diskcat {
namespace {

using testing::NumberAfter;
using testing::ProcessGone;
using testing::ReadUntilContains;
using testing::ReadUntilFinished;

std::unique_ptr<ChildProcess> StartProbe(const std::string& mode) {
  PtyProcessStarter starter;
  int error = 0;
  auto child = starter.Start({PTY_PROBE_PATH, mode}, error);
  EXPECT_NE(child, nullptr) << "errno " << error;
  return child;
}

TEST(PtyProcessStarterTest, ChildLeadsASessionOnADumb80By25Terminal) {
  auto child = StartProbe("terminal");
  ASSERT_NE(child, nullptr);
  EXPECT_NE(ReadUntilFinished(*child).find("stdin=1 stdout=1 stderr=1 rows=25 cols=80 leader=1 erase=8 TERM=dumb\r\n"),
            std::string::npos);
}

struct LineCase {
  const char* name;
  std::string keys;
  std::string line_read;  // as the probe shows it
  std::string echo;       // what the terminal echoed back
};

// The case's name, not its bytes, in test names and failure reports.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LineInputTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineInputTest, KeysAreEditedAndEchoedAsLineInput) {
  const LineCase& c = GetParam();
  auto child = StartProbe("readline");
  ASSERT_NE(child, nullptr);
  std::string output = ReadUntilContains(*child, "Name? ");
  child->WriteInput(c.keys);
  output += ReadUntilFinished(*child);
  EXPECT_NE(output.find("Name? " + c.echo), std::string::npos) << output;
  EXPECT_NE(output.find("got[" + c.line_read + "]\r\n"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineInputTest,
    ::testing::Values(LineCase{"EnterEndsTheLine", "abc\r", "abc", "abc\r\n"},
                      LineCase{"BackspaceErases", "abx\bc\r", "abc", "abx\b \bc\r\n"},
                      LineCase{"EscapeDropsTheLine", "xyz\x1bok\r", "ok", "xyz\b \b\b \b\b \bok\r\n"},
                      LineCase{"FlowControlKeysAreKeys", "a\x13\x11z\r", "a\\x13\\x11z", "a\x13\x11z\r\n"},
                      LineCase{"HighBytesPassUnchanged", "\x82t\xe9\r", "\x82t\xe9", "\x82t\xe9\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(PtyProcessStarterTest, ChildThatExitsWithoutReadingLeavesNoZombie) {
  auto child = StartProbe("pid-exit");
  ASSERT_NE(child, nullptr);
  const pid_t pid = NumberAfter(ReadUntilFinished(*child), "pid");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(ProcessGone(pid));
}

TEST(PtyProcessStarterTest, DestroyingARunningChildKillsAndReapsIt) {
  auto child = StartProbe("refuse-to-die");
  ASSERT_NE(child, nullptr);
  const pid_t pid = NumberAfter(ReadUntilContains(*child, "\n"), "pid");
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(child->Finished());
  child.reset();
  EXPECT_TRUE(ProcessGone(pid));
}

TEST(PtyProcessStarterTest, ClosedOutputDoesNotEndTheWaitBeforeTheChildExits) {
  auto child = StartProbe("close-and-linger");
  ASSERT_NE(child, nullptr);
  const std::string output = ReadUntilFinished(*child);
  EXPECT_NE(output.find("closing"), std::string::npos);
  const pid_t pid = NumberAfter(output, "pid");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(ProcessGone(pid)) << "finished while the child still ran";
}

TEST(PtyProcessStarterTest, SomethingLeftHoldingTheTerminalDoesNotKeepTheWaitGoing) {
  auto child = StartProbe("leave-holder");
  ASSERT_NE(child, nullptr);
  const std::string output = ReadUntilFinished(*child);
  const pid_t holder = NumberAfter(output, "holder");
  ASSERT_GT(holder, 0) << output;
  EXPECT_FALSE(ProcessGone(holder));
  kill(holder, SIGKILL);
}

class StartFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("pty-start-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  int ErrorStarting(const std::string& program) {
    PtyProcessStarter starter;
    int error = 0;
    EXPECT_EQ(starter.Start({program, "/C", "dir"}, error), nullptr);
    return error;
  }

  std::filesystem::path directory_;
};

TEST_F(StartFailureTest, MissingProgramReportsENOENT) {
  EXPECT_EQ(ErrorStarting((directory_ / "no-such-program").string()), ENOENT);
}

TEST_F(StartFailureTest, BareNameIsNotLookedUpOnThePath) {
  // "sh" exists on PATH, but only a path names the interpreter.
  EXPECT_EQ(ErrorStarting("sh"), ENOENT);
}

TEST_F(StartFailureTest, FileWithoutExecutePermissionReportsEACCES) {
  const auto file = directory_ / "not-executable";
  std::ofstream(file) << "#!/bin/sh\necho hello\n";
  chmod(file.c_str(), 0644);
  EXPECT_EQ(ErrorStarting(file.string()), EACCES);
}

TEST_F(StartFailureTest, DirectoryReportsEACCES) { EXPECT_EQ(ErrorStarting(directory_.string()), EACCES); }

}  // namespace
}  // namespace diskcat
