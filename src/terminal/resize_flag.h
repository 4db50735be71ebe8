#pragma once
// Raised from the SIGWINCH handler, taken by the display. A pipe makes the raise visible to a
// keyboard blocked in poll(), so a resize redraws while the program waits for a key.

#include <atomic>

#include "posix/failure.h"
#include "posix/unique_fd.h"

namespace diskcat::terminal {

class ResizeFlag {
 public:
  // Throws posix::Failure when the wake pipe cannot be made.
  ResizeFlag();
  ResizeFlag(const ResizeFlag&) = delete;
  ResizeFlag& operator=(const ResizeFlag&) = delete;

  // Async-signal-safe.
  void Raise();
  // True once after each Raise (several raises in between count once); empties the wake pipe.
  bool TakeRaised();
  // Readable while a raise has not been taken.
  int WakeFd() const { return read_fd_.get(); }

 private:
  std::atomic<bool> raised_{false};
  posix::UniqueFd read_fd_;
  posix::UniqueFd write_fd_;
};

}  // namespace diskcat::terminal
