/*
 * Checks that a file's new contents appear under its name all at once or not at all. Begin opens a
 * file that has no name yet, the bytes go in through fd(), and Commit or CommitNew gives it a
 * name; destroying the object without either discards it. The last two tests cover renaming to a
 * free name and clearing temporaries left behind by replaces that never finished.
 */
#include "posix/atomic_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "posix/write_all.h"
#include "support/temp_directory.h"

namespace diskcat::testing {
namespace {

class AtomicReplaceTest : public InTemporaryDirectory {};

TEST_F(AtomicReplaceTest, ACommitPutsTheNewBytesInPlaceWithTheModeAskedFor) {
  WriteFile("MASTER.CAT", "old");
  {
    posix::AtomicReplace replace;
    ASSERT_EQ(replace.Begin("MASTER.CAT", 0640).code(), 0);
    EXPECT_EQ(DirectoryListing(), "MASTER.CAT");  // nothing named while it is written
    ASSERT_EQ(posix::WriteAll(replace.fd(), "new bytes").code(), 0);
    EXPECT_EQ(FileContent("MASTER.CAT"), "old");
    ASSERT_EQ(replace.Commit().code(), 0);
  }
  EXPECT_EQ(FileContent("MASTER.CAT"), "new bytes");
  struct stat info;
  ASSERT_EQ(::stat("MASTER.CAT", &info), 0);
  // The mask drops the file type bits, leaving the permissions to compare with those given to
  // Begin.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(DirectoryListing(), "MASTER.CAT");
}

TEST_F(AtomicReplaceTest, AReplaceGivenUpLeavesTheTargetAndNothingElse) {
  WriteFile("MASTER.CAT", "old");
  {
    posix::AtomicReplace replace;
    ASSERT_EQ(replace.Begin("MASTER.CAT", 0644).code(), 0);
    // The block ends without a Commit, so the destructor has to throw the half-written file away.
    ASSERT_EQ(posix::WriteAll(replace.fd(), "half").code(), 0);
  }
  EXPECT_EQ(FileContent("MASTER.CAT"), "old");
  EXPECT_EQ(DirectoryListing(), "MASTER.CAT");
}

TEST_F(AtomicReplaceTest, ACommitUnderANewNameNeverReplacesAFile) {
  WriteFile("MASTER.CAT.bak", "older backup");
  posix::AtomicReplace copy;
  ASSERT_EQ(copy.Begin("MASTER.CAT", 0644).code(), 0);
  ASSERT_EQ(posix::WriteAll(copy.fd(), "backup").code(), 0);
  // Unlike Commit, this fails when the name is taken. The failure must not use up the written
  // file, since the next call commits the same bytes under another name.
  EXPECT_EQ(copy.CommitNew("MASTER.CAT.bak").code(), EEXIST);
  EXPECT_EQ(FileContent("MASTER.CAT.bak"), "older backup");
  ASSERT_EQ(copy.CommitNew("MASTER.CAT.bak.2").code(), 0);  // the same bytes, under the next name
  EXPECT_EQ(FileContent("MASTER.CAT.bak.2"), "backup");
  // MASTER.CAT itself is absent: the name given to Begin is not created by a commit under another.
  EXPECT_EQ(DirectoryListing(), "MASTER.CAT.bak MASTER.CAT.bak.2");
}

// Only a file whose name carries its own inode number was made by a replace; nothing else that
// looks like a temporary is ever removed.
TEST_F(AtomicReplaceTest, ARenameWithoutReplacingMovesOnlyToAFreeName) {
  WriteFile("dirz.udt", "run");
  WriteFile("dirz.bak", "older");
  // The refusal must leave both files as they were, so a caller can go on to try the next name.
  EXPECT_EQ(posix::RenameWithoutReplacing("dirz.udt", "dirz.bak").code(), EEXIST);
  EXPECT_EQ(FileContent("dirz.udt"), "run");
  EXPECT_EQ(FileContent("dirz.bak"), "older");
  EXPECT_EQ(posix::RenameWithoutReplacing("dirz.udt", "dirz.b01").code(), 0);
  EXPECT_EQ(DirectoryListing(), "dirz.b01 dirz.bak");
  EXPECT_EQ(FileContent("dirz.b01"), "run");
}

TEST_F(AtomicReplaceTest, OnlyProvenLeftoversAreRemoved) {
  WriteFile("left", "half");
  struct stat info;
  ASSERT_EQ(::stat("left", &info), 0);
  // The name has to contain the file's own inode number, which is known only once the file exists.
  // So it is written under a plain name first and then renamed, which keeps the inode.
  const std::string leftover = posix::ReplaceTemporaryName("MASTER.CAT", info.st_ino);
  ASSERT_EQ(::rename("left", leftover.c_str()), 0);
  // Near misses: a number that is not the file's own, letters or nothing where the number belongs,
  // another pattern, and another target's name with a letter after the number.
  const std::string others[] = {".MASTER.CAT.tmp-1", ".MASTER.CAT.tmp-new-abcdef", ".MASTER.CAT.tmp-",
                                "MASTER.CAT.merge-a1B2c3", ".OTHER.CAT.tmp-" + std::to_string(info.st_ino) + "x"};
  for (const std::string& name : others) WriteFile(name, "mine");
  EXPECT_EQ(posix::RemoveReplaceLeftovers("MASTER.CAT"), 1);
  EXPECT_EQ(FileContent(leftover), "<missing>");
  for (const std::string& name : others) EXPECT_EQ(FileContent(name), "mine") << name;
}

}  // namespace
}  // namespace diskcat::testing
