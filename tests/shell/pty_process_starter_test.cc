/*
 * Runs a probe program through the real starter and judges the result by what the probe prints and
 * by what the kernel says of its process id. A test picks the probe's behaviour by its mode
 * argument, reads the output to the end or to a known line, and then checks text, descriptors or
 * the process itself. The failure tests start other paths instead and compare the errno handed
 * back.
 */
#include "shell/pty_process_starter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "child_output.h"

namespace diskcat {
namespace {

using testing::NumberAfter;
using testing::ProcessGone;
using testing::ReadUntilContains;
using testing::ReadUntilFinished;

// The starter dies when this returns, so the child object has to work without it. A null child is
// reported here with its errno, but only the caller's ASSERT_NE stops the test before it is
// dereferenced.
std::unique_ptr<console::ChildProcess> StartProbe(const std::string& mode) {
  shell::PtyProcessStarter starter;
  int error = 0;
  auto child = starter.Start({PTY_PROBE_PATH, mode}, error);
  EXPECT_NE(child, nullptr) << "errno " << error;
  return child;
}

TEST(PtyProcessStarterTest, ChildLeadsASessionOnARawDumb80By25Terminal) {
  auto child = StartProbe("terminal");
  ASSERT_NE(child, nullptr);
  EXPECT_NE(ReadUntilFinished(*child).find("stdin=1 stdout=1 stderr=1 rows=25 cols=80 leader=1 raw=1 onlcr=1 TERM=dumb\r\n"),
            std::string::npos);
}

// The descriptors of this process that a child would inherit: those without close-on-exec.
std::set<int> InheritableDescriptors() {
  std::set<int> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    const int flags = fcntl(fd, F_GETFD);
    // The descriptor that lists the directory shows up in its own listing; glibc opens it
    // close-on-exec, so the flag test drops it.
    if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) open.insert(fd);
  }
  return open;
}

TEST(PtyProcessStarterTest, ChildGetsTheConsoleAndKeyRequestEntriesAndNoOtherDescriptor) {
  // Taken before the start, so that descriptors the test runner itself was given are not blamed on
  // the starter.
  const std::set<int> inheritable = InheritableDescriptors();
  auto child = StartProbe("inheritance");
  ASSERT_NE(child, nullptr);
  const std::string output = ReadUntilFinished(*child);
  EXPECT_NE(output.find("console=cp437 requests=valid\r\n"), std::string::npos) << output;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    int fd = -1;
    if (std::sscanf(line.c_str(), "inherited %d", &fd) != 1) continue;
    EXPECT_TRUE(inheritable.count(fd)) << "leaked into the child: " << line;
  }
}

struct KeyCase {
  const char* name;
  std::string keys;       // answered one per request, the last one Enter
  std::string line_read;  // as the probe shows it
};

// The case's name, not its bytes, in test names and failure reports.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class RawKeysTest : public ::testing::TestWithParam<KeyCase> {};

// The probe echoes each key itself: anything more on the screen would be the terminal's own echo.
TEST_P(RawKeysTest, EveryKeyArrivesAsItsOwnByteUnchangedAndUnechoed) {
  const KeyCase& c = GetParam();
  auto child = StartProbe("readline");
  ASSERT_NE(child, nullptr);
  // The last key is Enter and not part of the text: "abc\r" must give "Name? abc\r\ngot[abc]\r\n".
  const std::string typed = c.keys.substr(0, c.keys.size() - 1);
  EXPECT_EQ(ReadUntilFinished(*child, c.keys), "Name? " + typed + "\r\ngot[" + c.line_read + "]\r\n");
}

// A terminal in its usual mode would act on several of these bytes: \x03 raises SIGINT, \x13 and
// \x11 stop and restart output. The third field shows control bytes as escapes and the high bytes
// as themselves.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawKeysTest,
    ::testing::Values(KeyCase{"EnterIsCarriageReturn", "abc\r", "abc"},
                      KeyCase{"SignalAndEditingKeysAreBytes", "\x03\x1a\x1c\x15\x17\x16\x7f\r",
                              "\\x03\\x1a\\x1c\\x15\\x17\\x16\\x7f"},
                      KeyCase{"FlowControlKeysAreKeys", "a\x13\x11z\r", "a\\x13\\x11z"},
                      KeyCase{"HighBytesPassUnchanged", "\x82t\xe9\r", "\x82t\xe9"}),
    [](const auto& info) { return info.param.name; });

TEST(PtyProcessStarterTest, ChildThatExitsWithoutReadingLeavesNoZombie) {
  auto child = StartProbe("pid-exit");
  ASSERT_NE(child, nullptr);
  const pid_t pid = NumberAfter(ReadUntilFinished(*child), "pid");
  ASSERT_GT(pid, 0);
  // `child` still exists here, so the reaping must have happened by the time Finished returned
  // true, not in the destructor.
  EXPECT_TRUE(ProcessGone(pid));
}

TEST(PtyProcessStarterTest, DestroyingARunningChildKillsAndReapsIt) {
  auto child = StartProbe("refuse-to-die");
  ASSERT_NE(child, nullptr);
  const pid_t pid = NumberAfter(ReadUntilContains(*child, "\n"), "pid");
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(child->Finished());
  // No retry follows, so the destructor must not return before the killed child is reaped.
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
  // NumberAfter gives -1 for a missing number, and kill(-1, SIGKILL) below would hit every process
  // this user may signal.
  ASSERT_GT(holder, 0) << output;
  EXPECT_FALSE(ProcessGone(holder));
  kill(holder, SIGKILL);
}

class StartFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test programs running at the same time out of each other's
    // directory.
    directory_ = std::filesystem::temp_directory_path() /
                 ("pty-start-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  int ErrorStarting(const std::string& program) {
    shell::PtyProcessStarter starter;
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
  // With no execute bit for anyone, even root is refused.
  chmod(file.c_str(), 0644);
  EXPECT_EQ(ErrorStarting(file.string()), EACCES);
}

TEST_F(StartFailureTest, DirectoryReportsEACCES) { EXPECT_EQ(ErrorStarting(directory_.string()), EACCES); }

}  // namespace
}  // namespace diskcat
