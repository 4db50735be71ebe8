#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include "services/terminal/byte_sink.h"

namespace diskcat {

void FdSink::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // A non-blocking terminal that is full: wait until it takes more instead of spinning.
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else if (written < 0 && errno != EINTR) {
      return;  // the terminal is gone; there is nobody left to show anything to
    }
  }
}

}  // namespace diskcat
