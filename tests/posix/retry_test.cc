// Interrupted calls are made again; any other failure, and any success, ends the retrying.

#include "posix/retry.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace diskcat::posix {
namespace {

// A call that fails with `error` its first `failures` times and then returns 7.
struct ScriptedCall {
  int failures;
  int error;
  int calls = 0;
  int operator()() {
    ++calls;
    if (calls > failures) return 7;
    errno = error;
    return -1;
  }
};

TEST(RetryInterruptedTest, RetriesOnlyInterruptions) {
  struct {
    const char* name;
    int failures;
    int error;
    int result;
    int calls;
  } const cases[] = {
      {"success at once", 0, 0, 7, 1},
      {"interrupted three times", 3, EINTR, 7, 4},
      {"another error is returned at once", 5, EIO, -1, 1},
      {"a full pipe is not an interruption", 2, EAGAIN, -1, 1},
  };
  for (const auto& c : cases) {
    ScriptedCall call{c.failures, c.error};
    errno = 0;
    const int result = RetryInterrupted([&] { return call(); });
    const int error = errno;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(call.calls, c.calls) << c.name;
    if (c.result < 0) {
      EXPECT_EQ(error, c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace diskcat::posix
