/*
 * Loops over write and pwrite until the whole count is out, since a single call may take only part
 * of it. What was taken is dropped from the front of a local view, or stepped over with a pointer
 * and count in the handler version, so the caller's own view stays as it was. An empty input makes
 * no system call and counts as success. Nothing is shared or locked between calls, so two threads
 * writing to one descriptor can have their pieces interleaved.
 */
#include "posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "posix/retry.h"

namespace diskcat::posix {

Error WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = RetryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (written > 0) {
      // A short write is normal on pipes and sockets: if 4 of 10 bytes went out, the view now
      // starts at the fifth and the next round offers the remaining 6.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      // A zero return sets no errno, and trying again could loop for ever, so this error is chosen
      // here instead of being read from errno.
      return ErrorOf(ENOSPC);
    } else if (errno == EAGAIN) {
      // A full non-blocking descriptor: wait until it takes more instead of spinning.
      pollfd ready{fd, POLLOUT, 0};
      // The timeout of -1 waits without limit. The returned events are not looked at: poll also
      // wakes on an error or a hang-up, and the next write then reports which it was.
      if (RetryInterrupted([&] { return ::poll(&ready, 1, -1); }) < 0) return ErrorOf(errno);
    } else {
      return ErrorOf(errno);
    }
  }
  return {};
}

// The descriptor must be seekable: on a pipe pwrite fails with ESPIPE, which comes back as the
// error. The descriptor's own file position is neither used nor moved.
Error WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = RetryInterrupted(
        [&] { return ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
    if (written < 0) return ErrorOf(errno);
    // Checked apart from the failure above because errno means nothing after a zero return.
    if (written == 0) return ErrorOf(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // The offset must advance together with the view, or the rest would overwrite what was just
    // written: 10 bytes at 512 with 4 taken continue as 6 bytes at 516.
    offset += static_cast<std::uint64_t>(written);
  }
  return {};
}

void SignalSafeWriteAll(int fd, const char* bytes, std::size_t count) {
  // A handler can run between a failed call in the interrupted code and that code's look at errno,
  // so the value is put back on the one way out, whether the loop finished or broke off.
  const int saved_errno = errno;
  while (count > 0) {
    const ssize_t written = RetryInterrupted([&] { return ::write(fd, bytes, count); });
    // Zero ends the loop as a failure does, since the count would never shrink. EAGAIN ends it
    // too: waiting inside a handler could hang the process.
    if (written <= 0) break;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  errno = saved_errno;
}

}  // namespace diskcat::posix
