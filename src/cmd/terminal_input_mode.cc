#include "cmd/terminal_input_mode.h"
#include "posix/failure.h"
#include "posix/retry.h"

#include <termios.h>

#include <cerrno>
#include <csignal>

namespace diskcat::cmd {
namespace {

// One terminal at a time: what the handler needs to give it back.
struct Saved {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  struct termios mode {};
} saved;

// Async-signal-safe; 0 or -1 as tcsetattr, retried when a signal broke it off.
int SetMode(int fd, const termios& mode) {
  return posix::RetryInterrupted([&] { return ::tcsetattr(fd, TCSANOW, &mode); });
}

void GiveBack() {
  if (saved.active) (void)SetMode(saved.fd, saved.mode);
  saved.active = 0;
}

extern "C" void OnEndingSignal(int signal_number) {
  GiveBack();
  posix::EndBySignal(signal_number);
}

}  // namespace

TerminalInputMode::TerminalInputMode(int fd) {
  struct termios mode;
  if (saved.active || ::tcgetattr(fd, &mode) != 0) return;
  saved.fd = fd;
  saved.mode = mode;
  handlers_.emplace(posix::kEndingSignals, OnEndingSignal,
                    posix::SignalHandlers::Options{.hold_all_while_handling = true});
  saved.active = 1;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (SetMode(fd, mode) != 0) {
    // A prompt in the terminal's own mode would echo keys and wait for whole lines.
    const int error = errno;
    GiveBack();
    handlers_.reset();
    throw posix::Failure(posix::ErrorOf(error, "terminal mode"));
  }
}

TerminalInputMode::~TerminalInputMode() {
  if (!handlers_) return;
  GiveBack();
  handlers_.reset();
}

}  // namespace diskcat::cmd
