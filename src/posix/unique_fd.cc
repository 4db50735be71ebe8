#include "posix/unique_fd.h"

#include <unistd.h>

#include <cerrno>

#include "posix/retry.h"

namespace diskcat::posix {

void UniqueFd::reset(int fd) {
  // close is never retried, even when interrupted: on Linux the descriptor is gone whatever it
  // returns.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

Error UniqueFd::Close() {
  if (fd_ < 0) return {};
  const int result = ::close(std::exchange(fd_, -1));
  // An interrupted close has still closed the descriptor: nothing was lost.
  return result == 0 || Interrupted() ? Error() : ErrorOf(errno);
}

}  // namespace diskcat::posix
