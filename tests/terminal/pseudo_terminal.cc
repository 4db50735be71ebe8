/*
 * Opens a pseudo-terminal pair and lets a test act as the emulator at its controller side. Reading
 * goes through ReadUntil, which gathers bytes in unread_ until the wanted text appears and keeps
 * the rest for the next call. ReadOutput calls it with a mark written behind the program's output,
 * so it needs no time limit.
 */
#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace diskcat::testing {
namespace {

// No program under test writes this; it passes a terminal's output processing unchanged.
constexpr std::string_view kMark = "{end of output so far}";

}  // namespace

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
  EXPECT_EQ(static_cast<ssize_t>(kMark.size()), ::write(terminal_fd_, kMark.data(), kMark.size()));
  std::string output = ReadUntil(kMark);
  output.resize(output.size() - kMark.size());
  return output;
}

std::string PseudoTerminal::ReadUntil(std::string_view end) {
  std::size_t found;
  // Kept bytes are searched before reading, so text that has already come in returns without
  // blocking. Searching the whole buffer also finds an end that arrives in two reads.
  while ((found = unread_.find(end)) == std::string::npos) {
    char buffer[4096];
    const ssize_t got = ::read(controller_fd_, buffer, sizeof buffer);
    if (got <= 0 && errno == EINTR) continue;
    if (got <= 0) {
      ADD_FAILURE() << "the terminal closed before " << ::testing::PrintToString(std::string(end));
      return std::exchange(unread_, {});
    }
    unread_.append(buffer, static_cast<std::size_t>(got));
  }
  // With "ab$cd" unread and "$" as the end, "ab$" is returned and "cd" stays.
  std::string output = unread_.substr(0, found + end.size());
  unread_.erase(0, found + end.size());
  return output;
}

void PseudoTerminal::Type(const std::string& bytes) {
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(controller_fd_, bytes.data(), bytes.size()));
}

}  // namespace diskcat::testing
