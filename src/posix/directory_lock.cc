/*
 * Takes an exclusive flock without blocking and stores the descriptor only once the lock is held,
 * since the lock lasts as long as that open descriptor.
 */
#include "posix/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "posix/retry.h"

namespace diskcat::posix {

Error DirectoryLock::Take(const char* directory) {
  UniqueFd fd(::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return ErrorOf(errno, directory);
  if (RetryInterrupted([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) return ErrorOf(errno, directory);
  fd_ = std::move(fd);
  return {};
}

}  // namespace diskcat::posix
