/*
 * Checks that bytes given to a ReplacementFile reach the target only through Open, Write and then
 * Commit. Each test starts from a target holding "old"; two of them also count the directory's
 * entries to find leftover temporary files, and one kills a forked writer before it commits.
 */
#include "posix/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace diskcat::posix {
namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReplacementFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart; tests within one process
    // reuse the name, so TearDown must empty it.
    dir_ = std::filesystem::temp_directory_path() / ("replacement-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    target_ = dir_ / "report.json";
    std::ofstream(target_) << "old";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The empty braces become a default-made directory_iterator, which is the end iterator.
  std::size_t FilesInDir() const { return std::distance(std::filesystem::directory_iterator(dir_), {}); }

  std::filesystem::path dir_, target_;
};

TEST_F(ReplacementFileTest, TheTargetChangesOnlyAtCommit) {
  {
    ReplacementFile file;
    ASSERT_EQ(file.Open(target_), 0);
    ASSERT_EQ(file.Write("new "), 0);
    ASSERT_EQ(file.Write("bytes"), 0);
    EXPECT_EQ(Read(target_), "old");
    ASSERT_EQ(file.Commit(), 0);
  }
  EXPECT_EQ(Read(target_), "new bytes");
  EXPECT_EQ(FilesInDir(), 1u);
  struct stat info;
  ASSERT_EQ(::stat(target_.c_str(), &info), 0);
  // The umask can only be read by setting it, hence the set to 0 and the immediate restore.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "the usual mode, not the temporary file's 0600";
}

TEST_F(ReplacementFileTest, WithoutCommitTheTargetKeepsItsBytesAndNothingIsLeft) {
  {
    ReplacementFile file;
    ASSERT_EQ(file.Open(target_), 0);
    ASSERT_EQ(file.Write("half"), 0);
  }
  EXPECT_EQ(Read(target_), "old");
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(ReplacementFileTest, AKillBeforeCommitLeavesTheTargetAsItWas) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacementFile file;
    // A failed setup exits normally, which the WIFSIGNALED check below then reports.
    if (file.Open(target_) != 0 || file.Write("half") != 0) ::_exit(1);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // SIGKILL runs no destructors, so only the target's bytes are checked here, not the number of
  // files.
  EXPECT_EQ(Read(target_), "old");
}

TEST_F(ReplacementFileTest, AMissingFolderIsAnErrorThatStays) {
  ReplacementFile file;
  EXPECT_EQ(file.Open((dir_ / "missing" / "report.json").string()), ENOENT);
  EXPECT_EQ(file.Write("x"), EBADF);
  EXPECT_NE(file.Commit(), 0);
}

}  // namespace
}  // namespace diskcat::posix
