#include "posix/signals.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "posix/failure.h"

namespace diskcat::posix {
namespace {

[[noreturn]] void Fail(int error, const std::string& what) { throw Failure(ErrorOf(error, what)); }

std::string SignalName(int signal_number) {
  const char* name = ::sigabbrev_np(signal_number);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal_number);
}

void ChangeMask(int how, const sigset_t& set, sigset_t* before) {
  if (const int error = ::pthread_sigmask(how, &set, before); error != 0) Fail(error, "signal mask");
}

}  // namespace

SignalHandlers::SignalHandlers(std::initializer_list<int> signals, SignalHandler handler)
    : SignalHandlers(signals, handler, Options{}) {}

SignalHandlers::SignalHandlers(std::initializer_list<int> signals, SignalHandler handler, Options options) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = options.flags;
  if (options.hold_all_while_handling) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  replaced_.reserve(signals.size());
  for (int signal_number : signals) {
    Replaced replaced{signal_number, {}};
    if (::sigaction(signal_number, &action, &replaced.before) != 0) {
      const int error = errno;
      Restore();
      Fail(error, "handler for " + SignalName(signal_number));
    }
    replaced_.push_back(replaced);
  }
}

SignalHandlers::~SignalHandlers() { Restore(); }

void SignalHandlers::Restore() {
  // Last set, first given back, so that a signal listed twice ends as it was before.
  while (!replaced_.empty()) {
    const Replaced& replaced = replaced_.back();
    // Nothing is left to do when the kernel refuses a disposition it handed out itself.
    (void)::sigaction(replaced.signal_number, &replaced.before, nullptr);
    replaced_.pop_back();
  }
}

namespace {

void SetDisposition(int signal_number, SignalHandler disposition, const char* what) {
  struct sigaction action {};
  action.sa_handler = disposition;
  sigemptyset(&action.sa_mask);
  if (::sigaction(signal_number, &action, nullptr) != 0) Fail(errno, what + SignalName(signal_number));
}

}  // namespace

void IgnoreSignal(int signal_number) { SetDisposition(signal_number, SIG_IGN, "ignoring "); }

void DefaultSignal(int signal_number) { SetDisposition(signal_number, SIG_DFL, "the default action of "); }

// Neither call can fail for a valid signal that may be caught.
void EndOnClosedPipe() noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  (void)::sigaction(SIGPIPE, &action, nullptr);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  (void)::sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
}

sigset_t SignalSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : signals) {
    if (sigaddset(&set, signal_number) != 0) Fail(errno, SignalName(signal_number));
  }
  return set;
}

void HoldSignals(const sigset_t& set) { ChangeMask(SIG_BLOCK, set, nullptr); }

void ReleaseSignals(const sigset_t& set) { ChangeMask(SIG_UNBLOCK, set, nullptr); }

HeldSignals::HeldSignals() : HeldSignals(kEndingSignals) {}

HeldSignals::HeldSignals(std::initializer_list<int> signals) : set_(SignalSet(signals)) {
  ChangeMask(SIG_BLOCK, set_, &before_);
}

HeldSignals::~HeldSignals() {
  // Only this set's signals go back, so that a change the holder made to others stays.
  sigset_t now;
  if (::pthread_sigmask(SIG_SETMASK, nullptr, &now) != 0) return;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&set_, signal_number) != 1) continue;
    if (sigismember(&before_, signal_number) == 1) {
      sigaddset(&now, signal_number);
    } else {
      sigdelset(&now, signal_number);
    }
  }
  // A mask of the thread's own signals cannot be refused.
  (void)::pthread_sigmask(SIG_SETMASK, &now, nullptr);
}

void EndBySignal(int signal_number) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  // Raised while still held back (inside its own handler), the signal is let through by the
  // unblock and its default action ends the process there.
  if (::sigaction(signal_number, &fallback, nullptr) == 0 && ::raise(signal_number) == 0) {
    (void)::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  }
  ::_exit(128 + signal_number);
}

int DefaultSignalsForExec(std::initializer_list<int> signals) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int signal_number : signals) {
    if (::sigaction(signal_number, &fallback, nullptr) != 0) return errno;
  }
  sigset_t none;
  sigemptyset(&none);
  return ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0 ? 0 : errno;
}

int DefaultEverySignalForExec() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number == SIGKILL || signal_number == SIGSTOP) continue;
    // EINVAL: one the C library reserves for its threads.
    if (::sigaction(signal_number, &fallback, nullptr) != 0 && errno != EINVAL) return errno;
  }
  sigset_t none;
  sigemptyset(&none);
  return ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0 ? 0 : errno;
}

}  // namespace diskcat::posix
