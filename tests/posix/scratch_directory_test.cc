// The scratch directory goes with everything left in it.

#include "posix/scratch_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace diskcat::posix {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

TEST(ScratchDirectoryTest, IsPrivateAndLeavesNothingBehind) {
  std::string path;
  std::string outside;
  {
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.valid());
    path = scratch.path();
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // What a killed library may leave: files, a directory with files, and a link to a file
    // outside, which must survive.
    outside = path + ".outside";
    ::close(::open(outside.c_str(), O_CREAT | O_WRONLY, 0600));
    ::close(::open((path + "/left").c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(::mkdir((path + "/sub").c_str(), 0700), 0);
    ::close(::open((path + "/sub/deeper").c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(::symlink(outside.c_str(), (path + "/link").c_str()), 0);
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(Exists(outside));
  ::unlink(outside.c_str());
}

}  // namespace
}  // namespace diskcat::posix
