#pragma once
// Whether the program can run on the terminal it was started on, asked before anything changes.

#include <optional>
#include <string>

namespace diskcat::terminal {

constexpr int kNeededColumns = 80;
constexpr int kNeededRows = 24;

// Nothing when `in_fd` and `out_fd` are a terminal of at least 80x24; otherwise the message for
// standard error, e.g. "diskcat: needs an interactive terminal of at least 80x24 (this one is
// 70x20)".
std::optional<std::string> CheckTerminal(int in_fd = 0, int out_fd = 1);

}  // namespace diskcat::terminal
