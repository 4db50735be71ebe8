/*
 * Wraps read and pread so that an interrupted call is repeated, and loops over them for
 * full-length reads. A short read does not count as the end; a read of 0 does.
 */
#include "posix/read.h"

#include <unistd.h>

#include "posix/retry.h"

namespace diskcat::posix {

ssize_t ReadSome(int fd, void* buffer, std::size_t count) {
  return RetryInterrupted([&] { return ::read(fd, buffer, count); });
}

ssize_t ReadSomeAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  return RetryInterrupted([&] { return ::pread(fd, buffer, count, static_cast<off_t>(offset)); });
}

ssize_t ReadFull(int fd, void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ReadSome(fd, static_cast<char*>(buffer) + done, count - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

ssize_t ReadFullAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    // pread does not move the file position, so the offset has to advance with done: after 100 of
    // 300 bytes from offset 50, the next call asks for 200 at 150.
    const ssize_t got = ReadSomeAt(fd, static_cast<char*>(buffer) + done, count - done, offset + done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace diskcat::posix
