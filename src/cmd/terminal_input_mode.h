#pragma once
// A terminal in non-canonical, no-echo mode for as long as this object lives, so that keys arrive
// one at a time and only the line input shows them. The old mode is given back on destruction and
// on SIGINT, SIGTERM and SIGHUP (the signal then ends the process as it would have).

#include <termios.h>

namespace diskcat::cmd {

class TerminalInputMode {
 public:
  explicit TerminalInputMode(int fd);
  ~TerminalInputMode();
  TerminalInputMode(const TerminalInputMode&) = delete;
  TerminalInputMode& operator=(const TerminalInputMode&) = delete;

 private:
  bool owns_ = false;
};

}  // namespace diskcat::cmd
