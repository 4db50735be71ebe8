// The owned descriptor: closed once, by its last owner, and a close whose outcome is asked for
// reports a real failure.

#include "posix/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace diskcat::posix {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFdTest, ClosesOnceWhenTheLastOwnerGoes) {
  int raw = -1;
  {
    UniqueFd first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    raw = first.get();
    ASSERT_TRUE(first.valid());
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFdTest, ReleaseHandsTheDescriptorOnOpen) {
  UniqueFd owner(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int raw = owner.release();
  owner.reset();
  EXPECT_TRUE(IsOpen(raw));
  ::close(raw);
}

TEST(UniqueFdTest, CloseReportsAFailedCloseAndHoldsNothingAfter) {
  UniqueFd nothing;
  EXPECT_EQ(nothing.Close().code(), 0);

  UniqueFd file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(file.Close().code(), 0);
  EXPECT_FALSE(file.valid());

  // A descriptor closed behind its owner's back: the owner's close fails, and says why.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  UniqueFd stale(fds[1]);
  EXPECT_EQ(stale.Close().code(), EBADF);
  EXPECT_FALSE(stale.valid());
  ::close(fds[0]);
}

}  // namespace
}  // namespace diskcat::posix
