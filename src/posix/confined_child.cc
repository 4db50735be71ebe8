/*
 * Forks a child, strips it of inherited signal handling, descriptors and resources, runs a
 * callback in it and turns the way it ended into one outcome. What can fail or allocate early,
 * opening /dev/null and copying the keep list, is done before the fork. The child sets its limits
 * last, just before the callback, and leaves through _exit, so that no exit handlers copied from
 * the parent run in it. The parent waits on a pidfd up to a deadline, kills the child if that
 * passes, and reaps it in either case.
 */
#include "posix/confined_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "posix/signals.h"
#include "posix/unique_fd.h"
#include "posix/retry.h"

namespace diskcat::posix {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Soft and hard limit are set alike, so an unprivileged child cannot raise either again. A setup
// step that fails exits with 125, which the parent reports as kFailed.
void Limit(int resource, std::uint64_t value) {
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  if (::setrlimit(resource, &limit) != 0) ::_exit(125);
}

void ResetSignals() {
  if (DefaultEverySignalForExec() != 0) ::_exit(125);
}

// Closes every descriptor from `from` up to and excluding `to`.
void CloseRange(int from, int to) {
  if (from >= to) return;
  // close_range takes an inclusive last descriptor, hence to - 1. Where the call fails, the loop
  // closes the descriptors one by one.
  if (::syscall(SYS_close_range, static_cast<unsigned>(from), static_cast<unsigned>(to - 1), 0u) == 0) return;
  for (int fd = from; fd < to; ++fd) ::close(fd);
}

// The address space mapped now, from /proc/self/statm; read without allocating, as a child
// forked from a process with threads may only do. 0 when it cannot be told.
std::uint64_t MappedBytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  std::uint64_t pages = 0;
  // The first field is the total size in pages, and parsing stops at the space after it: "5120
  // 640" gives 5120, which is 20971520 bytes with pages of 4096.
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
    pages = pages * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void BecomeChild(const ChildLimits& limits, std::vector<int> keep, int null_fd,
                              const std::function<int()>& body) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ResetSignals();
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(null_fd, fd) < 0) ::_exit(125);
  }
  // Sorted, the kept numbers leave gaps to close: {7, 5} closes 3 to 4, then 6, then 8 upward. The
  // max below keeps next from moving back on a duplicate or on a number under 3.
  std::sort(keep.begin(), keep.end());
  int next = 3;
  for (const int fd : keep) {
    CloseRange(next, fd);
    next = std::max(next, fd + 1);
  }
  CloseRange(next, INT_MAX);
  // If the mapped size cannot be told it counts as 0, and the allowance then has to cover the
  // inherited mappings too.
  if (!kAddressSanitizer) Limit(RLIMIT_AS, MappedBytes() + limits.address_space_bytes);
  Limit(RLIMIT_FSIZE, limits.file_bytes);
  Limit(RLIMIT_CPU, limits.cpu_seconds);
  Limit(RLIMIT_CORE, 0);
  int status = 1;
  // An exception must not unwind into the caller's frames, which the fork copied into the child.
  try {
    status = body();
  } catch (...) {
    status = 1;
  }
  ::_exit(status == 0 ? 0 : 1);
}

// Waits until the process behind `pidfd` ends or `limit` passes. True when it ended.
bool AwaitExit(int pidfd, std::chrono::milliseconds limit) {
  // Fixed once, so that interrupted polls use up the same allowance instead of starting it afresh.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{pidfd, POLLIN, 0};
    // The cast above rounds down, so 7.9 ms left reads as 7; the added millisecond keeps poll from
    // waking just short of the deadline.
    const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count() + 1, INT_MAX)));
    if (ready > 0) return true;
    if (ready < 0 && !Interrupted()) return false;
  }
}

int Reap(pid_t pid) {
  int status = 0;
  if (RetryInterrupted([&] { return ::waitpid(pid, &status, 0); }) < 0) return -1;
  return status;
}

}  // namespace

ChildOutcome RunConfined(const ChildLimits& limits, std::span<const int> keep, const std::function<int()>& body) {
  UniqueFd null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_fd) return ChildOutcome::kNotStarted;
  std::vector<int> kept(keep.begin(), keep.end());
  const pid_t pid = ::fork();
  if (pid < 0) return ChildOutcome::kNotStarted;
  if (pid == 0) BecomeChild(limits, std::move(kept), null_fd.get(), body);
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const bool ended = pidfd && AwaitExit(pidfd.get(), limits.wall_time);
  // The kill has to come before Reap, whose waitpid has no time limit and would block on a child
  // still running.
  if (!ended) ::kill(pid, SIGKILL);
  const int status = Reap(pid);
  // These two cases are settled before the status is looked at, because the parent's own SIGKILL
  // would otherwise read as kKilled.
  if (!pidfd) return ChildOutcome::kNotStarted;
  if (!ended) return ChildOutcome::kTimedOut;
  if (status < 0 || WIFSIGNALED(status)) return ChildOutcome::kKilled;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildOutcome::kSucceeded : ChildOutcome::kFailed;
}

}  // namespace diskcat::posix
