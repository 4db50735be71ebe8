/*
 * One ioctl fills the size; a failed call and a zero row or column count both become nullopt.
 */
#include "terminal/terminal_size.h"

#include <sys/ioctl.h>

namespace diskcat::terminal {

std::optional<TerminalSize> QueryTerminalSize(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  if (size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

}  // namespace diskcat::terminal
