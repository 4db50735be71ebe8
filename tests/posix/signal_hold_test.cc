/*
 * Checks that SIGINT, SIGTERM and SIGHUP stay pending while a SignalHold lives and end the process
 * once it is gone, and that the signal mask is then as it was. The signals are raised in a forked
 * child, which reports through a pipe and whose wait status shows how it ended.
 */
#include "posix/signal_hold.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace diskcat::posix {
namespace {

// In a child: raises `signal_number` under a hold, writes 'h' to `report` once it is still
// alive after the raise, then ends the hold.
int StatusOfChildHolding(int signal_number) {
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    {
      SignalHold hold;
      ::raise(signal_number);
      sigset_t pending;
      sigpending(&pending);
      // Being alive is not enough, since an ignored signal would allow that too; only a pending
      // one was really held.
      if (sigismember(&pending, signal_number) == 1) (void)!::write(report[1], "h", 1);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  char byte = 0;
  // If the child dies early, its write end closes and this returns 0. That needs the parent's own
  // write end closed first, or the read would block.
  EXPECT_EQ(::read(report[0], &byte, 1), 1) << "the signal ended the child during the hold";
  ::close(report[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return status;
}

TEST(SignalHoldTest, AnEndingSignalWaitsForTheHoldToEndAndThenTakesEffect) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    const int status = StatusOfChildHolding(signal_number);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
  }
}

TEST(SignalHoldTest, TheMaskFoundIsGivenBack) {
  sigset_t before, after;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  { SignalHold hold; }
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(sigismember(&before, signal_number), sigismember(&after, signal_number));
  }
}

}  // namespace
}  // namespace diskcat::posix
