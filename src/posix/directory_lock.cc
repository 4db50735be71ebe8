#include "posix/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "posix/retry.h"

namespace diskcat::posix {

int DirectoryLock::Take(const char* directory) {
  UniqueFd fd(::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  if (RetryInterrupted([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) return errno;
  fd_ = std::move(fd);
  return 0;
}

}  // namespace diskcat::posix
