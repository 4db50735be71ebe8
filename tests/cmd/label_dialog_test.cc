// `Label A:` answered on a pseudo-terminal; the result checked with mdir and fsck.fat.

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "cmd_test_support.h"
#include "fat_images.h"
#include "pty_session.h"

namespace diskcat::cmd::testing {
namespace {

constexpr const char* kQuestion = "Volume label (11 characters, ENTER for none)? ";
constexpr const char* kDeleteQuestion = "Delete current volume label (Y/N)? ";

std::map<std::string, std::string> DriveEnv(const std::string& image) {
  return {{"DISKCAT_DRIVE_A", image}};
}

// The terminal turns each line feed into CR LF, as the console's does; the interpreter's own CR LF
// therefore arrives as CR CR LF, which the teletype shows the same.
std::string Shown(std::string text) {
  for (std::size_t at; (at = text.find("\r\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

void ExpectClean(const std::string& image) {
  const RunResult check = Run({"fsck.fat", "-n", image});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(LabelDialogTest, TypedLabelIsWrittenInCapitals) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-i", "2EA08AF6"});
  AddTypicalFiles(dir, image);
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, DriveEnv(image));
  EXPECT_EQ(Shown(session.WaitFor(kQuestion)),
            std::string(" Volume in drive A has no label\r\n Volume Serial Number is 2EA0-8AF6\r\n") + kQuestion);
  session.Type("my disk\r");
  std::string rest;
  EXPECT_EQ(session.Finish(&rest), 0);
  EXPECT_EQ(Shown(rest), "my disk\r\n");  // the interpreter's own echo, nothing more
  EXPECT_EQ(Mdir(image).label, "MY DISK");
  EXPECT_EQ(Mdir(image).serial, "2EA0-8AF6");
  EXPECT_NE(Interpreter("dir A:", image).out.find(" Volume in drive A is MY DISK\r\n"), std::string::npos);
  ExpectClean(image);
}

TEST(LabelDialogTest, InvalidAnswersAreRefusedAndAskedAgain) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 720, {"-n", "OLD"});
  PtySession session({DISKCAT_CMD_PATH, "/C", "label a:"}, DriveEnv(image));
  EXPECT_NE(Shown(session.WaitFor(kQuestion)).find(" Volume in drive A is OLD\r\n"), std::string::npos);
  const struct {
    const char* typed;
    const char* message;
  } refused[] = {
      {"bad.name", "Invalid characters in volume label"},
      {"twelve chars", "Label too long"},
      {"a*b", "Invalid characters in volume label"},
      {"x[1]", "Invalid characters in volume label"},
  };
  for (const auto& r : refused) {
    session.Type(std::string(r.typed) + "\r");
    EXPECT_EQ(Shown(session.WaitFor(kQuestion)), std::string(r.typed) + "\r\n" + r.message + "\r\n" + kQuestion);
  }
  session.Type("eleven char\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Mdir(image).label, "ELEVEN CHAR");
  ExpectClean(image);
}

TEST(LabelDialogTest, EmptyAnswerOnALabelledDisketteOffersToDelete) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "DOOMED"});
  AddTypicalFiles(dir, image);
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, DriveEnv(image));
  session.WaitFor(kQuestion);
  session.Type("\r");
  session.WaitFor(kDeleteQuestion);
  session.Type("maybe\r");
  session.WaitFor(kDeleteQuestion);
  session.Type("y\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_FALSE(Mdir(image).label);
  EXPECT_NE(Interpreter("dir A:", image).out.find(" Volume in drive A has no label\r\n"), std::string::npos);
  ExpectClean(image);
}

TEST(LabelDialogTest, DeclinedDeleteKeepsTheLabel) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "KEEPER"});
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, DriveEnv(image));
  session.WaitFor(kQuestion);
  session.Type("   \r");
  session.WaitFor(kDeleteQuestion);
  session.Type("N\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Mdir(image).label, "KEEPER");
}

TEST(LabelDialogTest, EmptyAnswerOnAnUnlabelledDisketteChangesNothing) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  const std::string before = ReadFile(image);
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, DriveEnv(image));
  session.WaitFor(kQuestion);
  session.Type("\r");
  std::string rest;
  EXPECT_EQ(session.Finish(&rest), 0);
  EXPECT_EQ(rest.find("Delete"), std::string::npos);
  EXPECT_EQ(ReadFile(image), before);
}

TEST(LabelDialogTest, FailedWriteReportsMlabelsCause) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  const std::string fake_bin = dir.File("bin");
  ASSERT_EQ(::mkdir(fake_bin.c_str(), 0755), 0);
  WriteFile(fake_bin + "/mlabel", "#!/bin/sh\necho 'mlabel: disk full' >&2\nexit 1\n");
  ASSERT_EQ(::chmod((fake_bin + "/mlabel").c_str(), 0755), 0);
  RunOptions options;
  options.env["PATH"] = fake_bin + ":/usr/bin:/bin";
  options.input = "NEW\n";
  RunResult run = Interpreter("Label A:", image, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot write volume label: mlabel: disk full\r\n");
  options.env["PATH"] = dir.File("nowhere");
  run = Interpreter("Label A:", image, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Cannot write volume label: cannot start mlabel: No such file or directory\r\n");
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Ctrl-C reaches the whole process group: the interpreter and mlabel.
TEST(LabelDialogTest, ACtrlCWhileTheLabelIsWrittenWaitsUntilMlabelHasFinished) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  const std::string fake_bin = dir.File("bin");
  ASSERT_EQ(::mkdir(fake_bin.c_str(), 0755), 0);
  WriteFile(fake_bin + "/mlabel", "#!/bin/sh\n: > \"$PROBE/started\"\nwhile [ ! -e \"$PROBE/go\" ]; do :; done\n"
                                  ": > \"$PROBE/finished\"\n");
  ASSERT_EQ(::chmod((fake_bin + "/mlabel").c_str(), 0755), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::setenv("PATH", (fake_bin + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("PROBE", dir.path().c_str(), 1);
    ::setenv("DISKCAT_DRIVE_A", image.c_str(), 1);
    ::execl(DISKCAT_CMD_PATH, DISKCAT_CMD_PATH, "/C", "label A:NEW", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Exists(dir.File("started")) && std::chrono::steady_clock::now() < give_up) ::sched_yield();
  ASSERT_TRUE(Exists(dir.File("started")));
  ASSERT_EQ(::kill(-pid, SIGINT), 0);
  WriteFile(dir.File("go"), "");
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(Exists(dir.File("finished")));  // mlabel was not cut off
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);  // and the interrupt still came
}

TEST(LabelDialogTest, LabelGivenOnTheCommandLineIsWrittenWithoutAsking) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440);
  RunResult run = Interpreter("label A:backup 1", image);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Volume label ("), std::string::npos);
  EXPECT_EQ(Mdir(image).label, "BACKUP 1");
  run = Interpreter("label A:no.dots", image);
  EXPECT_NE(run.out.find("Invalid characters in volume label\r\n"), std::string::npos);
  EXPECT_EQ(Mdir(image).label, "BACKUP 1");
  ExpectClean(image);
}

TEST(LabelDialogTest, EndOfInputLeavesTheLabel) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "STAYS"});
  const RunResult run = Interpreter("Label A:", image);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Mdir(image).label, "STAYS");
}

}  // namespace
}  // namespace diskcat::cmd::testing
