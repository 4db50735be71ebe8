#pragma once
// The one place where signal dispositions and the signal mask change, as one table of what each
// owner set and what it replaced. Every sigaction and mask change is checked: outside a handler a
// failure throws posix::Failure naming the signal, inside one (where nothing can be thrown or
// told) the process ends by the signal it was handling.

#include <signal.h>

#include <initializer_list>
#include <vector>

#include "posix/failure.h"

namespace diskcat::posix {

using SignalHandler = void (*)(int);

// The signals that end a program from the keyboard, the terminal or another process and that a
// program may catch: Ctrl-C, Ctrl-\, a closed terminal, kill. Whatever is held back, handled or
// undone on an ending is held back, handled or undone for each of these.
inline constexpr std::initializer_list<int> kEndingSignals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

// `handler` for each of `signals` for as long as this object lives; the dispositions it replaced
// come back on destruction. Owners nest: an inner owner's signals go back to the outer owner's
// handler when it ends.
class SignalHandlers {
 public:
  struct Options {
    int flags = 0;                     // e.g. SA_RESTART
    bool hold_all_while_handling = false;  // every other signal waits until the handler returns
  };
  // Throws posix::Failure when one cannot be set; those already set are given back first.
  SignalHandlers(std::initializer_list<int> signals, SignalHandler handler, Options options);
  SignalHandlers(std::initializer_list<int> signals, SignalHandler handler);
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

  // Gives the replaced dispositions back now; later calls do nothing.
  void Restore();

 private:
  struct Replaced {
    int signal_number;
    struct sigaction before;
  };
  std::vector<Replaced> replaced_;
};

// `signal_number` ignored for the rest of the process (SIGPIPE: a closed reader becomes EPIPE),
// or back to its default action. Throw posix::Failure.
void IgnoreSignal(int signal_number);
void DefaultSignal(int signal_number);

// A program whose reader goes away (diskcat-find ... | head -1) ends as every filter does, by
// SIGPIPE and without a word: SIGPIPE back to its default action and let through, whatever the
// program was started with. A write that meets EPIPE all the same ends the program with
// EndBySignal(SIGPIPE).
void EndOnClosedPipe() noexcept;

// The set of `signals`.
sigset_t SignalSet(std::initializer_list<int> signals);
// The calling thread's mask with `set` added, or taken out. Throw posix::Failure.
void HoldSignals(const sigset_t& set);
void ReleaseSignals(const sigset_t& set);

// `signals` held back for as long as this object lives, so that what must be done whole is: one
// that comes meanwhile waits and takes its usual effect once the hold ends. Each goes back to being
// held or not as it was before. Throws posix::Failure. The mask is the calling thread's.
class HeldSignals {
 public:
  // The ending signals.
  HeldSignals();
  explicit HeldSignals(std::initializer_list<int> signals);
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  const sigset_t& set() const { return set_; }

 private:
  sigset_t set_;
  sigset_t before_;
};

// For a signal handler: ends the process by `signal_number` itself, its default action, so that
// whoever waits for it sees how it ended. Async-signal-safe; when the default action cannot be
// restored, the process ends with status 128 + the signal.
[[noreturn]] void EndBySignal(int signal_number);

// For a child between fork and exec: `signals` back to their default actions and nothing held.
// Async-signal-safe; 0 or the errno of the call that failed.
int DefaultSignalsForExec(std::initializer_list<int> signals);
// The same for every signal that has a disposition to change (the C library keeps a few for
// itself, which are left as they are).
int DefaultEverySignalForExec();

}  // namespace diskcat::posix
