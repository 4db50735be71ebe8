/*
 * Tests the descriptors first and the size second, and returns at the first failure with its
 * reason appended to a shared opening.
 */
#include "terminal/terminal_check.h"

#include <unistd.h>

#include "terminal/terminal_size.h"

namespace diskcat::terminal {

std::optional<std::string> CheckTerminal(int in_fd, int out_fd) {
  const std::string needs = "diskcat: needs an interactive terminal of at least " + std::to_string(kNeededColumns) +
                            "x" + std::to_string(kNeededRows);
  if (!::isatty(in_fd) || !::isatty(out_fd)) {
    return needs + " (standard input and output must both be a terminal)";
  }
  // The size is asked of the output side, where the screen is drawn; an unknown size is refused,
  // not guessed.
  std::optional<TerminalSize> size = QueryTerminalSize(out_fd);
  if (!size) return needs + " (this one does not tell its size)";
  if (size->columns < kNeededColumns || size->rows < kNeededRows) {
    return needs + " (this one is " + std::to_string(size->columns) + "x" + std::to_string(size->rows) + ")";
  }
  return std::nullopt;
}

}  // namespace diskcat::terminal
