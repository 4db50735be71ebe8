#pragma once
// A call that a signal interrupts before it has done anything is made again: the one place that
// knows about EINTR. Every other file retries through this.

#include <cerrno>

namespace diskcat::posix {

// True when the last failed call was cut short by a signal and may simply be made again.
inline bool Interrupted() { return errno == EINTR; }

// Makes `call` (a system call returning -1 with errno set on failure) until it is not interrupted,
// and returns what it returned last. Allocates nothing, so signal handlers may use it too.
template <typename Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result == -1 && Interrupted()) result = call();
  return result;
}

}  // namespace diskcat::posix
