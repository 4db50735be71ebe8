#pragma once
// A library that can crash, hang or run out of memory on hostile bytes runs in a sandbox: a process
// of its own, started by executing this program again in a named role (sandbox_role.h). Never a
// fork that goes on running library code: after a fork of a program with threads, only plain system
// calls are safe until exec, and everything the child needs is built before the fork.
//
// The role's process keeps only the descriptors it is given, has bounded memory, processor time and
// file size, is a process group of its own (a terminal's Ctrl-C reaches its starter, who decides),
// dies with the thread that started it, and is killed at its wall-clock deadline or as soon as
// every sandbox is stopped.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "posix/sandbox_role.h"
#include "posix/unique_fd.h"

namespace diskcat::posix {

struct SandboxLimits {
  // RLIMIT_AS of the role's own process, which starts small: it is a fresh program. Not applied
  // under the sanitizers, whose shadow memory alone is larger.
  std::uint64_t address_space_bytes = 512ull << 20;
  std::uint64_t file_bytes = 0;                // RLIMIT_FSIZE: the largest file it may write
  unsigned cpu_seconds = 10;                   // RLIMIT_CPU
  std::chrono::milliseconds wall_time{20000};  // for RunInSandbox: then SIGKILL
};

struct SandboxRequest {
  const SandboxRole* role = nullptr;
  std::vector<std::string> arguments;               // after the role's name
  std::map<std::string, std::string> environment;  // set for the role on top of this process's own
  int input = -1;                // the role's standard input; -1: /dev/null
  int output = -1;               // its standard output; -1: /dev/null. Standard error is /dev/null.
  std::vector<int> descriptors;  // the role's descriptors 3, 4, ... in this order; no others
  SandboxLimits limits;
};

enum class SandboxOutcome {
  kSucceeded,   // the role returned 0
  kFailed,      // it returned another status
  kKilled,      // a signal ended it: a crash, or a limit on memory or processor time
  kTimedOut,    // it outlived its deadline and was killed
  kStopped,     // every sandbox was stopped while it ran, and it was killed
  kNotStarted,  // the system refused the process, or the program could not be executed again
};

// One role's process, from its start until it has ended and been waited for.
class SandboxProcess {
 public:
  // Starts the role; see start_error().
  explicit SandboxProcess(const SandboxRequest& request);
  // Kills a role still running, and waits for it.
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  // 0 once the role runs; otherwise the errno of what failed, and the role never ran (ECANCELED:
  // every sandbox is stopped).
  int start_error() const { return start_error_; }
  // The role's process while it runs, for a signal from its starter.
  pid_t pid() const { return pid_; }
  // Once it has ended: the signal that ended it, or 0.
  int ending_signal() const { return ending_signal_; }

  enum class Wait { kReady, kTimedOut, kStopped };
  // Waits until `fd`, the reading end of a pipe the role writes, has bytes to read or has lost its
  // writer, or `deadline` passes, or every sandbox is stopped.
  Wait AwaitReadable(int fd, std::chrono::steady_clock::time_point deadline);
  // Waits for the role to end; at `deadline`, or when every sandbox is stopped, kills it first.
  SandboxOutcome Finish(std::chrono::steady_clock::time_point deadline);

 private:
  SandboxOutcome Reap();

  pid_t pid_ = -1;
  UniqueFd pidfd_;
  int start_error_ = 0;
  int ending_signal_ = 0;
};

// Runs the role to its end, within its wall-clock limit.
SandboxOutcome RunInSandbox(const SandboxRequest& request);

// Every sandbox running now or started later is killed (its starter sees kStopped), until
// ResumeSandboxes. Async-signal-safe: for the handler of Ctrl-C.
void StopEverySandbox();
// Sandboxes may run again, for a program that goes on after an interrupted piece of work.
void ResumeSandboxes();

}  // namespace diskcat::posix
