#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace diskcat::testing {

PseudoTerminal::PseudoTerminal(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  EXPECT_EQ(0, ::openpty(&controller_fd_, &terminal_fd_, nullptr, nullptr, &size));
  ::fcntl(controller_fd_, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal_fd_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
  ::close(terminal_fd_);
  ::close(controller_fd_);
}

std::string PseudoTerminal::ReadOutput() {
  std::string output;
  pollfd ready{controller_fd_, POLLIN, 0};
  while (::poll(&ready, 1, 200) > 0 && (ready.revents & POLLIN)) {
    char buffer[4096];
    ssize_t got = ::read(controller_fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  return output;
}

void PseudoTerminal::Type(const std::string& bytes) {
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(controller_fd_, bytes.data(), bytes.size()));
}

}  // namespace diskcat::testing
