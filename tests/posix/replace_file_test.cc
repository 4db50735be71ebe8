/*
 * Runs ReplaceFile against real files: new ones, old ones, failures, links, and targets that can
 * only be written through. Besides the bytes, the tests compare modes and the sorted names in a
 * directory, where a leftover temporary file would show as an extra name. Most paths are relative,
 * so they rely on the fixture making its temporary directory the current one.
 */
#include "posix/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "runtime/in_child.h"
#include "support/temp_directory.h"

namespace diskcat::posix {
namespace {

using ReplaceFileTest = testing::InTemporaryDirectory;

mode_t ModeOf(const std::string& name) {
  struct stat info;
  EXPECT_EQ(0, ::stat(name.c_str(), &info));
  // The mask drops the file type and keeps the permission bits along with set-user-ID,
  // set-group-ID and sticky.
  return info.st_mode & 07777;
}

TEST_F(ReplaceFileTest, MakesANewFileWithTheUmasksBitsAndLeavesNothingElse) {
  // The umask belongs to the whole process, so the old one is put back right after the call. Under
  // 027 the usual 0666 of a new file becomes 0640.
  const mode_t old_mask = ::umask(027);
  EXPECT_EQ(0, ReplaceFile("report.html", "<p>one</p>").code());
  ::umask(old_mask);
  EXPECT_EQ("<p>one</p>", testing::FileContent("report.html"));
  EXPECT_EQ(0640u, ModeOf("report.html"));
  EXPECT_EQ(std::vector<std::string>{"report.html"}, testing::SortedNames("."));
}

TEST_F(ReplaceFileTest, ReplacesTheOldBytesAndKeepsTheOldPermissions) {
  // Far longer than the new content, so any old bytes left behind it would show.
  testing::WriteFile("report.html", std::string(100000, 'o'));
  // A umask of 022 would give a new file 0644, so finding 0604 afterwards shows that the mode was
  // carried over from the old file.
  ASSERT_EQ(0, ::chmod("report.html", 0604));
  EXPECT_EQ(0, ReplaceFile(directory() + "/report.html", "new").code());
  EXPECT_EQ("new", testing::FileContent("report.html"));
  EXPECT_EQ(0604u, ModeOf("report.html"));
  EXPECT_EQ(std::vector<std::string>{"report.html"}, testing::SortedNames("."));
}

TEST_F(ReplaceFileTest, AFailedReplaceKeepsTheOldFileAndRemovesItsTemporaryFile) {
  testing::WriteFile("old", "kept");
  testing::MakeDirectory("taken");
  // The rename fails: a file cannot take the place of a directory.
  EXPECT_EQ(EISDIR, ReplaceFile("taken", "new").code());
  EXPECT_EQ(ENOENT, ReplaceFile("no/such/dir/file", "new").code());
  // The message names the path the caller gave, not that of a temporary file.
  EXPECT_EQ(ReplaceFile("no/such/dir/file", "new").Message(), "no/such/dir/file: No such file or directory");
  EXPECT_EQ(ENOENT, ReplaceFile("", "new").code());
  EXPECT_EQ("kept", testing::FileContent("old"));
  EXPECT_EQ((std::vector<std::string>{"old", "taken"}), testing::SortedNames("."));
}

TEST_F(ReplaceFileTest, ADirectoryThatTakesNoNewFileLeavesTheOldOneAlone) {
  testing::MakeDirectory("locked");
  testing::WriteFile("locked/file", "kept");
  // Root makes files in any directory: the replace is tried by a child that gives root up, in
  // directories that user may search.
  if (::geteuid() == 0) {
    // The child's user must own both directories to get through them; a group of -1 leaves the
    // group as it is.
    ASSERT_EQ(0, ::chown(".", testing::NobodyUid(), static_cast<gid_t>(-1)));
    ASSERT_EQ(0, ::chown("locked", testing::NobodyUid(), static_cast<gid_t>(-1)));
  }
  // 0500 lets the owner list and search the directory but not add names to it, so no temporary
  // file can be made there.
  ASSERT_EQ(0, ::chmod("locked", 0500));
  const std::string replaced =
      testing::ReportFromUnprivilegedChild([] { return std::to_string(ReplaceFile("locked/file", "new").code()); });
  ::chmod("locked", 0700);
  EXPECT_EQ(std::to_string(EACCES), replaced);
  EXPECT_EQ("kept", testing::FileContent("locked/file"));
}

TEST_F(ReplaceFileTest, ALinkHasTheFileItNamesReplacedAndStaysALink) {
  testing::MakeDirectory("pages");
  testing::WriteFile("pages/report.html", "old");
  ASSERT_EQ(0, ::symlink("pages/report.html", "latest.html"));
  EXPECT_EQ(0, ReplaceFile("latest.html", "new").code());
  struct stat link;
  // lstat looks at the link itself; stat would follow it and report the regular file.
  ASSERT_EQ(0, ::lstat("latest.html", &link));
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ("new", testing::FileContent("pages/report.html"));
  EXPECT_EQ(std::vector<std::string>{"report.html"}, testing::SortedNames("pages"));
}

TEST_F(ReplaceFileTest, WhatCannotBeReplacedIsWrittenThrough) {
  testing::WriteFile("shell-output", "before\n");
  ASSERT_EQ(0, ::symlink("/dev/null", "nowhere"));
  struct Case {
    std::string name;
    bool write_through;
  };
  for (const Case& c : std::vector<Case>{{"/dev/null", true},
                                         {"nowhere", true},
                                         {"/dev/stdout", true},
                                         {"/proc/self/fd/1", true},
                                         {"shell-output", false},
                                         {"not-yet", false}}) {
    SCOPED_TRACE(c.name);
    // The existing regular file and the missing one are both replaceable; a link to a device
    // counts as the device. This only resolves names: "not-yet" is still absent from the listing
    // at the end.
    EXPECT_EQ(c.write_through, ResolveReplaceTarget(c.name).write_through);
  }
  EXPECT_EQ(0, ReplaceFile("nowhere", "gone").code());
  struct stat null;
  ASSERT_EQ(0, ::stat("/dev/null", &null));
  // Had a new file been renamed over the link's target, /dev/null would now be a regular file.
  EXPECT_TRUE(S_ISCHR(null.st_mode));
  // A descriptor's name for a regular file adds to it, as the shell that opened it expects.
  const int fd = ::open("shell-output", O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(0, ReplaceFile("/proc/self/fd/" + std::to_string(fd), "after\n").code());
  ::close(fd);
  EXPECT_EQ("before\nafter\n", testing::FileContent("shell-output"));
  EXPECT_EQ((std::vector<std::string>{"nowhere", "shell-output"}), testing::SortedNames("."));
}

}  // namespace
}  // namespace diskcat::posix
