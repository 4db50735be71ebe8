#include "cmd/terminal_input_mode.h"

#include <csignal>

namespace diskcat::cmd {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One terminal at a time: what the handler needs to give it back.
struct Saved {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  struct termios mode {};
  struct sigaction handlers[3];
} saved;

void GiveBack() {
  if (saved.active) ::tcsetattr(saved.fd, TCSANOW, &saved.mode);
  saved.active = 0;
}

// Gives the terminal back, then ends the process by the same signal, so that whoever waits for
// it sees how it ended.
extern "C" void OnEndingSignal(int signal_number) {
  GiveBack();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
}

}  // namespace

TerminalInputMode::TerminalInputMode(int fd) {
  struct termios mode;
  if (saved.active || ::tcgetattr(fd, &mode) != 0) return;
  saved.fd = fd;
  saved.mode = mode;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigfillset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) ::sigaction(kEndingSignals[i], &action, &saved.handlers[i]);
  saved.active = 1;
  owns_ = true;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &mode);
}

TerminalInputMode::~TerminalInputMode() {
  if (!owns_) return;
  GiveBack();
  for (int i = 0; i < 3; ++i) ::sigaction(kEndingSignals[i], &saved.handlers[i], nullptr);
}

}  // namespace diskcat::cmd
