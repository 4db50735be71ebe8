#include "catalogue/append_signal_guard.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace diskcat::catalogue {
namespace {

bool IsHeld(int signal_number) {
  sigset_t mask;
  EXPECT_EQ(0, ::pthread_sigmask(SIG_SETMASK, nullptr, &mask));
  return sigismember(&mask, signal_number) == 1;
}

TEST(AppendSignalGuardTest, GivesBackTheMaskItFound) {
  ASSERT_FALSE(IsHeld(SIGINT));
  const posix::HeldSignals held_by_the_caller({SIGTERM});
  {
    const AppendSignalGuard guard;
    for (const int signal_number : posix::kEndingSignals) EXPECT_TRUE(IsHeld(signal_number)) << signal_number;
  }
  EXPECT_FALSE(IsHeld(SIGINT));
  EXPECT_FALSE(IsHeld(SIGQUIT));
  EXPECT_TRUE(IsHeld(SIGTERM)) << "the caller's own hold stays";
}

// A signal that comes once the append is over takes its usual effect when the guard ends, not
// at some later point its caller would have to choose.
TEST(AppendSignalGuardTest, ASignalAfterTheAppendTakesEffectWhenTheGuardEnds) {
  const pid_t child = ::fork();
  if (child == 0) {
    {
      AppendSignalGuard guard;
      guard.Disarm();
      ::raise(SIGTERM);
      if (!IsHeld(SIGTERM)) ::_exit(3);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
}  // namespace diskcat::catalogue
