#pragma once
// A terminal in non-canonical, no-echo mode for as long as this object lives, so that keys arrive
// one at a time and only the line input shows them. The old mode is given back on destruction and
// on an ending signal (which then ends the process as it would have).

#include <optional>

#include "posix/failure.h"
#include "posix/signals.h"

namespace diskcat::cmd {

class TerminalInputMode {
 public:
  // Nothing changes when `fd` is no terminal. Throws posix::Failure, with the terminal and the
  // signal handlers as they were, when the mode cannot be set.
  explicit TerminalInputMode(int fd);
  ~TerminalInputMode();
  TerminalInputMode(const TerminalInputMode&) = delete;
  TerminalInputMode& operator=(const TerminalInputMode&) = delete;

 private:
  std::optional<posix::SignalHandlers> handlers_;
};

}  // namespace diskcat::cmd
