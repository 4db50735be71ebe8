/*
 * Checks the signal helpers against the kernel's own record: actions and masks are read back with
 * sigaction and pthread_sigmask after handlers, holds and their owners come and go. Signals meant
 * to end a process are raised in a forked child, and the parent judges the wait status. Where a
 * child has several steps, each failure has its own exit number, so the status tells which step
 * went wrong.
 */
#include "posix/signals.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace diskcat::posix {
namespace {

// These two do nothing; the tests only compare their addresses to see whose handler is installed.
void First(int) {}
void Second(int) {}

SignalHandler HandlerOf(int signal_number) {
  // With a null new action, sigaction only reports the current one and changes nothing.
  struct sigaction now {};
  EXPECT_EQ(0, ::sigaction(signal_number, nullptr, &now));
  return now.sa_handler;
}

bool IsHeld(int signal_number) {
  sigset_t mask;
  EXPECT_EQ(0, ::pthread_sigmask(SIG_SETMASK, nullptr, &mask));
  return sigismember(&mask, signal_number) == 1;
}

// How a forked child that runs `body` ended.
template <typename Body>
int StatusOfChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // A body that returns ends in _exit(0), which keeps the child from running the remaining tests
    // a second time.
    body();
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(child, ::waitpid(child, &status, 0));
  return status;
}

TEST(SignalHandlers, NestedOwnersGiveBackWhatEachReplaced) {
  ASSERT_EQ(SIG_DFL, HandlerOf(SIGUSR1));
  {
    SignalHandlers outer({SIGUSR1, SIGUSR2}, First);
    EXPECT_EQ(First, HandlerOf(SIGUSR1));
    {
      SignalHandlers inner({SIGUSR1}, Second);
      EXPECT_EQ(Second, HandlerOf(SIGUSR1));
      EXPECT_EQ(First, HandlerOf(SIGUSR2));
    }
    EXPECT_EQ(First, HandlerOf(SIGUSR1));
    // Restore gives the handlers back before the scope ends; the check after the scope shows that
    // the destructor then leaves the default action in place.
    outer.Restore();
    EXPECT_EQ(SIG_DFL, HandlerOf(SIGUSR1));
    EXPECT_EQ(SIG_DFL, HandlerOf(SIGUSR2));
  }
  EXPECT_EQ(SIG_DFL, HandlerOf(SIGUSR1));
}

TEST(SignalHandlers, ASignalThatCannotBeHandledChangesNothingAndSaysWhich) {
  try {
    // The order matters: SIGUSR1 already has its handler when SIGKILL is refused. The constructor
    // throws, so the object's destructor does not run and the first handler must be undone on the
    // way out.
    SignalHandlers handlers({SIGUSR1, SIGKILL}, First);
    FAIL() << "SIGKILL was given a handler";
  } catch (const Failure& failure) {
    EXPECT_EQ(EINVAL, failure.error().code());
    EXPECT_NE(std::string::npos, std::string(failure.what()).find("SIGKILL")) << failure.what();
  }
  EXPECT_EQ(SIG_DFL, HandlerOf(SIGUSR1)) << "the handler set before the failure is given back";
}

TEST(SignalHandlers, OptionsReachTheKernel) {
  SignalHandlers handlers({SIGUSR1}, First, {.flags = SA_RESTART, .hold_all_while_handling = true});
  struct sigaction now {};
  ASSERT_EQ(0, ::sigaction(SIGUSR1, nullptr, &now));
  EXPECT_TRUE(now.sa_flags & SA_RESTART);
  // SIGTERM is not among the handled signals, so its presence in the mask comes from
  // hold_all_while_handling.
  EXPECT_EQ(1, sigismember(&now.sa_mask, SIGTERM));
}

TEST(IgnoreSignal, IgnoresOrThrows) {
  const int status = StatusOfChild([] {
    // The default action of SIGUSR1 ends a process, so a normal exit with 0 shows that the signal
    // was ignored.
    IgnoreSignal(SIGUSR1);
    ::raise(SIGUSR1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_THROW(IgnoreSignal(SIGKILL), Failure);
}

TEST(HeldSignals, GivesBackOnlyItsOwnSignalsAsTheyWere) {
  ASSERT_FALSE(IsHeld(SIGUSR1));
  {
    HeldSignals outer({SIGUSR1});
    {
      // SIGUSR1 is already held by the outer holder, so when this one goes it may release SIGUSR2
      // only.
      HeldSignals inner({SIGUSR1, SIGUSR2});
      EXPECT_TRUE(IsHeld(SIGUSR1));
      EXPECT_TRUE(IsHeld(SIGUSR2));
      HoldSignals(SignalSet({SIGALRM}));  // not the holder's: stays as set
    }
    EXPECT_TRUE(IsHeld(SIGUSR1)) << "the outer holder still holds it";
    EXPECT_FALSE(IsHeld(SIGUSR2));
    EXPECT_TRUE(IsHeld(SIGALRM));
    // The mask outlives the holders, so SIGALRM has to be released by hand or later tests would
    // start with it held.
    ReleaseSignals(SignalSet({SIGALRM}));
  }
  EXPECT_FALSE(IsHeld(SIGUSR1));
  EXPECT_FALSE(IsHeld(SIGALRM));
  // 0 is not a signal number, so no set can be made with it.
  EXPECT_THROW(SignalSet({0}), Failure);
}

// Ctrl-\ included: a hold that let it through could end a label write half-way.
TEST(HeldSignals, AnEndingSignalWaitsForTheHoldToEndAndThenTakesEffect) {
  for (const int signal_number : kEndingSignals) {
    SCOPED_TRACE(signal_number);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const int status = StatusOfChild([&] {
      const struct rlimit no_core {0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default action leaves no core file here
      ::close(report[0]);
      HeldSignals hold;
      ::raise(signal_number);
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, signal_number) == 1) (void)!::write(report[1], "h", 1);
    });
    ::close(report[1]);
    char byte = 0;
    EXPECT_EQ(::read(report[0], &byte, 1), 1) << "the signal ended the child during the hold";
    ::close(report[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
  }
}

void EndingHandler(int signal_number) { EndBySignal(signal_number); }

TEST(EndBySignal, AHandlerEndsTheProcessByItsOwnSignal) {
  for (int signal_number : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    const int status = StatusOfChild([signal_number] {
      // The handler runs with its own signal held as well, so EndBySignal has to lift both the
      // handler and the hold before the signal can end the process.
      SignalHandlers handlers({signal_number}, EndingHandler, {.hold_all_while_handling = true});
      ::raise(signal_number);
      ::_exit(3);  // the handler returned
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number << ", status " << status;
    EXPECT_EQ(signal_number, WTERMSIG(status));
  }
}

TEST(DefaultSignalsForExec, DefaultActionsAndNothingHeld) {
  const int status = StatusOfChild([] {
    IgnoreSignal(SIGTERM);
    HoldSignals(SignalSet({SIGUSR1}));
    // Exit 4 means the call failed, 5 that SIGUSR1 is still held, and 6 that SIGTERM was survived
    // and so still ignored.
    if (DefaultSignalsForExec({SIGTERM}) != 0) ::_exit(4);
    if (IsHeld(SIGUSR1)) ::_exit(5);
    ::raise(SIGTERM);
    ::_exit(6);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGTERM, WTERMSIG(status));
  // The failure comes back as an errno value here, where IgnoreSignal throws.
  EXPECT_EQ(EINVAL, DefaultSignalsForExec({SIGKILL}));
}

TEST(DefaultSignalsForExec, EverySignalThatCanBeChanged) {
  const int status = StatusOfChild([] {
    IgnoreSignal(SIGUSR1);
    // The highest signal number: a reset that stopped short of the last signal would leave this
    // one ignored.
    IgnoreSignal(SIGRTMAX);
    HoldSignals(SignalSet({SIGUSR2}));
    if (DefaultEverySignalForExec() != 0) ::_exit(4);
    if (IsHeld(SIGUSR2) || HandlerOf(SIGRTMAX) != SIG_DFL) ::_exit(5);
    ::raise(SIGUSR1);
    ::_exit(6);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(SIGUSR1, WTERMSIG(status));
}

}  // namespace
}  // namespace diskcat::posix
