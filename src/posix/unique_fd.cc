#include "posix/unique_fd.h"

#include <unistd.h>

namespace diskcat::posix {

void UniqueFd::reset(int fd) {
  // close is not retried after EINTR: on Linux the descriptor is gone whatever it returns.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

}  // namespace diskcat::posix
