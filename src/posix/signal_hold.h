#pragma once
// Holds back the signals that end a program from the keyboard or the terminal (SIGINT, SIGTERM,
// SIGHUP) while something must be done whole. A signal that comes meanwhile waits and takes its
// usual effect once the hold ends.

#include <signal.h>

namespace diskcat::posix {

class SignalHold {
 public:
  // Throws std::system_error when the signal mask cannot be changed.
  SignalHold();
  // Gives back the mask found; a signal held meanwhile is delivered now.
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace diskcat::posix
