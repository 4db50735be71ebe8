#include "index/index_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "index/sqlite_database.h"

namespace diskcat::index {

posix::UniqueFd LockIndexFile(const std::string& path, std::chrono::milliseconds patience) {
  posix::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
  if (!fd) throw IndexError(posix::ErrorOf(errno, path));
  // flock, not fcntl: SQLite's own fcntl locks on the same file are neither shared nor released by it.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) throw IndexError(posix::ErrorOf(errno, path));
    if (std::chrono::steady_clock::now() >= deadline) {
      throw IndexError("in use by another scan (waited " + std::to_string(patience.count() / 1000) + " seconds)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fd;
}

}  // namespace diskcat::index
