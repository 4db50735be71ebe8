#include "posix/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

#include "posix/exec_vectors.h"
#include "posix/read.h"
#include "posix/retry.h"
#include "posix/signals.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The most descriptors a role has, its standard input, output and error among them.
constexpr std::size_t kMostDescriptors = 16;

// Whether every sandbox is stopped, and a descriptor that is readable while they are, for the
// waits. The descriptor is made by the first start (a role's own process has none); a stop that
// comes first finds none to signal and is seen by the flag.
std::atomic<bool> stopped{false};
std::atomic<int> stop_signal_fd{-1};

int StopFd() {
  static const int fd = [] {
    const int made = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stop_signal_fd = made;
    const std::uint64_t one = 1;
    if (made >= 0 && stopped) (void)!::write(made, &one, sizeof one);
    return made;
  }();
  return fd;
}

// What the child needs between fork and exec, all made before the fork: it may not allocate.
struct ChildPlan {
  char* const* argv;
  char* const* envp;
  const int* sources;  // what becomes the role's descriptor 0, 1, 2, 3, ...
  std::size_t source_count;
  int error_pipe;
  pid_t parent;
  const SandboxLimits* limits;
};

// Never more than the starter itself may have (a role that starts a role of its own).
int Limit(int resource, std::uint64_t value) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return errno;
  limit.rlim_cur = limit.rlim_max = std::min(static_cast<rlim_t>(value), limit.rlim_max);
  return ::setrlimit(resource, &limit) == 0 ? 0 : errno;
}

int ApplyLimits(const SandboxLimits& limits) {
  int error = kSanitized ? 0 : Limit(RLIMIT_AS, limits.address_space_bytes);
  if (error == 0) error = Limit(RLIMIT_FSIZE, limits.file_bytes);
  if (error == 0) error = Limit(RLIMIT_CPU, limits.cpu_seconds);
  if (error == 0) error = Limit(RLIMIT_CORE, 0);
  return error;
}

// Closes every descriptor from `from` up.
int CloseFrom(int from) {
  if (::syscall(SYS_close_range, static_cast<unsigned>(from), ~0u, 0u) == 0) return 0;
  rlimit open_files{};
  if (::getrlimit(RLIMIT_NOFILE, &open_files) != 0) return errno;
  for (rlim_t fd = static_cast<rlim_t>(from); fd < open_files.rlim_cur && fd < INT_MAX; ++fd) ::close(static_cast<int>(fd));
  return 0;
}

// The sources moved into place as descriptors 0, 1, 2, ... and everything else closed, but for the
// error pipe, which goes to the first number past them (close-on-exec still). Every source is first
// copied above every place, so that no move overwrites a source not yet moved.
int PlaceDescriptors(const ChildPlan& plan, int& error_pipe) {
  const int base = static_cast<int>(plan.source_count);
  int moved[kMostDescriptors];
  for (std::size_t i = 0; i < plan.source_count; ++i) {
    moved[i] = ::fcntl(plan.sources[i], F_DUPFD_CLOEXEC, base + 1);
    if (moved[i] < 0) return errno;
  }
  const int error_copy = ::fcntl(plan.error_pipe, F_DUPFD_CLOEXEC, base + 1);
  if (error_copy < 0 || ::dup3(error_copy, base, O_CLOEXEC) < 0) return errno;
  error_pipe = base;
  for (std::size_t i = 0; i < plan.source_count; ++i) {
    if (::dup2(moved[i], static_cast<int>(i)) < 0) return errno;
  }
  return CloseFrom(base + 1);
}

int PrepareChild(const ChildPlan& plan, int& error_pipe) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return errno;
  if (::getppid() != plan.parent) return ESRCH;  // the starter went before the death signal was set
  if (::setpgid(0, 0) != 0) return errno;
  int error = DefaultEverySignalForExec();
  if (error == 0) error = PlaceDescriptors(plan, error_pipe);
  if (error == 0) error = ApplyLimits(*plan.limits);
  return error;
}

// Runs in the child between fork and exec, so only async-signal-safe calls. A failure is reported
// through the error pipe as its errno; a successful exec closes the pipe.
[[noreturn]] void ExecRole(const ChildPlan& plan) {
  int error_pipe = plan.error_pipe;
  int error = PrepareChild(plan, error_pipe);
  if (error == 0) {
    ::execve("/proc/self/exe", plan.argv, plan.envp);
    error = errno;
  }
  SignalSafeWriteAll(error_pipe, reinterpret_cast<const char*>(&error), sizeof error);
  ::_exit(127);
}


// Waits until `fd` has one of `events`, `deadline` passes, or every sandbox is stopped.
SandboxProcess::Wait AwaitEvent(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watch[2] = {{fd, events, 0}, {StopFd(), POLLIN, 0}};
    const int ready = ::poll(watch, watch[1].fd >= 0 ? 2 : 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
    if (ready < 0 && Interrupted()) continue;
    if (ready > 0 && watch[1].revents != 0) return SandboxProcess::Wait::kStopped;
    if (ready > 0) return SandboxProcess::Wait::kReady;
    if (ready < 0 || left.count() <= 0) return SandboxProcess::Wait::kTimedOut;
  }
}

// The failure the child reported, or 0 when the pipe closed on a successful exec.
int ReadExecError(int error_pipe) {
  int error = 0;
  const ssize_t count = ReadFull(error_pipe, &error, sizeof error);
  return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

SandboxProcess::SandboxProcess(const SandboxRequest& request) {
  if (request.role == nullptr || request.descriptors.size() + 3 > kMostDescriptors) {
    start_error_ = EINVAL;
    return;
  }
  if (StopFd(), stopped) {
    start_error_ = ECANCELED;
    return;
  }
  UniqueFd null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  int pipe_fds[2];
  if (!null_fd || ::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    start_error_ = errno;
    return;
  }
  UniqueFd error_read(pipe_fds[0]), error_write(pipe_fds[1]);
  std::vector<int> sources = {request.input >= 0 ? request.input : null_fd.get(),
                              request.output >= 0 ? request.output : null_fd.get(), null_fd.get()};
  sources.insert(sources.end(), request.descriptors.begin(), request.descriptors.end());
  std::vector<std::string> argument_strings = {request.role->Marker()};
  argument_strings.insert(argument_strings.end(), request.arguments.begin(), request.arguments.end());
  const std::vector<std::string> environment_strings = EnvironmentWith(request.environment);
  const std::vector<char*> argv = ExecPointers(argument_strings), envp = ExecPointers(environment_strings);
  const ChildPlan plan{argv.data(), envp.data(), sources.data(), sources.size(), error_write.get(), ::getpid(), &request.limits};
  pid_ = ::fork();
  if (pid_ == 0) ExecRole(plan);
  if (pid_ < 0) {
    start_error_ = errno;
    return;
  }
  error_write.reset();
  pidfd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
  start_error_ = !pidfd_ ? errno : ReadExecError(error_read.get());
  if (start_error_ != 0) {
    ::kill(pid_, SIGKILL);
    Reap();
  }
}

SandboxProcess::~SandboxProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  Reap();
}

SandboxProcess::Wait SandboxProcess::AwaitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
  return AwaitEvent(fd, POLLIN, deadline);
}

SandboxOutcome SandboxProcess::Finish(std::chrono::steady_clock::time_point deadline) {
  if (start_error_ != 0 || pid_ <= 0) return SandboxOutcome::kNotStarted;
  const Wait wait = AwaitEvent(pidfd_.get(), POLLIN, deadline);
  if (wait != Wait::kReady) ::kill(pid_, SIGKILL);
  const SandboxOutcome ended = Reap();
  if (wait == Wait::kTimedOut) return SandboxOutcome::kTimedOut;
  if (wait == Wait::kStopped) return SandboxOutcome::kStopped;
  return ended;
}

SandboxOutcome SandboxProcess::Reap() {
  int status = 0;
  const pid_t got = RetryInterrupted([&] { return ::waitpid(pid_, &status, 0); });
  pid_ = -1;
  pidfd_.reset();
  if (got > 0 && WIFSIGNALED(status)) ending_signal_ = WTERMSIG(status);
  if (got < 0 || WIFSIGNALED(status)) return SandboxOutcome::kKilled;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SandboxOutcome::kSucceeded : SandboxOutcome::kFailed;
}

SandboxOutcome RunInSandbox(const SandboxRequest& request) {
  const auto deadline = std::chrono::steady_clock::now() + request.limits.wall_time;
  SandboxProcess process(request);
  if (process.start_error() == ECANCELED) return SandboxOutcome::kStopped;
  return process.Finish(deadline);
}

void StopEverySandbox() {
  stopped = true;
  const std::uint64_t one = 1;
  const int fd = stop_signal_fd;
  if (fd >= 0) (void)!::write(fd, &one, sizeof one);
}

void ResumeSandboxes() {
  stopped = false;
  std::uint64_t count = 0;
  const int fd = stop_signal_fd;
  if (fd >= 0) (void)!::read(fd, &count, sizeof count);
}

}  // namespace diskcat::posix
