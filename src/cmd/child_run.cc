/*
 * Starts a program with posix_spawnp, collects its error output through a pipe and turns the way
 * it ended into a ChildOutcome. RunChild creates the pipe and words the result; RunHeld holds the
 * signals back, starts the program and waits for it. The order matters: the parent's write end is
 * closed after the start and before the reading, since the reading ends only when no write end is
 * left open.
 */
#include "cmd/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "posix/signals.h"
#include "services/exec_vectors.h"

namespace diskcat::cmd {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read does not end the output; other errors end it with what has
    // been read so far.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string ExitCause(const std::string& program, int status, const std::string& errors) {
  // An empty first line counts as no message, even when more text follows: exit status 1 then
  // gives "mlabel failed with status 1".
  if (!FirstLine(errors).empty()) return FirstLine(errors);
  if (WIFSIGNALED(status)) return program + " was killed by signal " + std::to_string(WTERMSIG(status));
  return program + " failed with status " + std::to_string(WEXITSTATUS(status));
}

// Error output into `errors`, nothing in or out; 0 or the error of setting that up.
int PlanDescriptors(posix_spawn_file_actions_t& actions, int errors) {
  int err = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (err == 0) err = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The copy at 2 is made without close-on-exec, so it stays open in the tool, while the pipe's
  // own descriptors close.
  if (err == 0) err = posix_spawn_file_actions_adddup2(&actions, errors, 2);
  return err;
}

// Starts `args` with the ending signals held back (the caller holds them back too); 0 or the error.
int Start(const std::vector<std::string>& args, const std::vector<std::string>& env, int errors, const sigset_t& held,
          pid_t& pid) {
  posix_spawn_file_actions_t actions;
  if (const int err = posix_spawn_file_actions_init(&actions); err != 0) return err;
  posix_spawnattr_t attributes;
  if (const int err = posix_spawnattr_init(&attributes); err != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return err;
  }
  int err = PlanDescriptors(actions, errors);
  if (err == 0) err = posix_spawnattr_setsigmask(&attributes, &held);
  // Without this flag the mask set above would be ignored.
  if (err == 0) err = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  if (err == 0) {
    err = ::posix_spawnp(&pid, args.front().c_str(), &actions, &attributes, ExecPointers(args).data(),
                         ExecPointers(env).data());
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

int WaitFor(pid_t pid, int errors_fd, std::string& messages) {
  // Reading to the end comes before waitpid: a tool whose messages fill the pipe would block in
  // its write and never end while this waited for it.
  messages = ReadAll(errors_fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Starts `args` and waits for it with the ending signals held back; 0 or the error of the start.
int RunHeld(const std::vector<std::string>& args, const std::vector<std::string>& env, int errors[2], int& status,
            std::string& messages) {
  const posix::HeldSignals held({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
  pid_t pid = -1;
  const int spawned = Start(args, env, errors[1], held.set(), pid);
  ::close(errors[1]);
  if (spawned == 0) status = WaitFor(pid, errors[0], messages);
  return spawned;
}

}  // namespace

// `args` must not be empty: its first entry is the program to start and the name used in the
// messages.
ChildOutcome RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const std::string& program = args.front();
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) return {false, "cannot start " + program + ": " + std::strerror(errno)};
  int status = 0;
  std::string messages;
  int spawned;
  try {
    spawned = RunHeld(args, env, errors, status, messages);
  } catch (const std::system_error& failure) {
    ::close(errors[1]);
    // A system_error thrown on the way is reported like a failed start, with its code taken as an
    // errno.
    spawned = failure.code().value();
  }
  ::close(errors[0]);
  if (spawned != 0) return {false, "cannot start " + program + ": " + std::strerror(spawned)};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, ""};
  return {false, ExitCause(program, status, messages)};
}

}  // namespace diskcat::cmd
