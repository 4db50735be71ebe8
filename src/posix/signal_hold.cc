#include "posix/signal_hold.h"

#include <cerrno>
#include <system_error>

namespace diskcat::posix {

SignalHold::SignalHold() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal_number);
  if (const int err = ::pthread_sigmask(SIG_BLOCK, &ending, &previous_); err != 0) {
    throw std::system_error(err, std::generic_category(), "pthread_sigmask");
  }
}

// Restoring a mask saved from the same thread cannot fail.
SignalHold::~SignalHold() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace diskcat::posix
