#include "terminal/resize_flag.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "posix/failure.h"

namespace diskcat::terminal {

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

ResizeFlag::ResizeFlag() {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw posix::Failure(posix::ErrorOf(errno, "resize pipe"));
  }
  read_fd_.reset(fds[0]);
  write_fd_.reset(fds[1]);
}

void ResizeFlag::Raise() {
  int saved_errno = errno;  // the interrupted code may be about to look at errno
  raised_.store(true);
  char byte = 'r';
  // A full pipe already wakes the reader; the lost byte does not matter.
  [[maybe_unused]] ssize_t ignored = ::write(write_fd_.get(), &byte, 1);
  errno = saved_errno;
}

bool ResizeFlag::TakeRaised() {
  // Empty the pipe before taking the flag: a raise in between then costs one extra wake-up,
  // never a lost redraw.
  char buffer[64];
  while (::read(read_fd_.get(), buffer, sizeof buffer) > 0) {
  }
  return raised_.exchange(false);
}

}  // namespace diskcat::terminal
