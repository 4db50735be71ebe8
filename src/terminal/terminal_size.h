#pragma once
// The size of the terminal the screen is drawn on.

#include <optional>

namespace diskcat::terminal {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const TerminalSize&) const = default;
};

// The window size the terminal on `fd` reports; nothing when `fd` is no terminal or reports none.
std::optional<TerminalSize> QueryTerminalSize(int fd);

}  // namespace diskcat::terminal
