#include "cmd/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/exec_vectors.h"

namespace diskcat::cmd {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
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
  if (!FirstLine(errors).empty()) return FirstLine(errors);
  if (WIFSIGNALED(status)) return program + " was killed by signal " + std::to_string(WTERMSIG(status));
  return program + " failed with status " + std::to_string(WEXITSTATUS(status));
}

// Error output into `errors`, nothing in or out; 0 or the error of setting that up.
int PlanDescriptors(posix_spawn_file_actions_t& actions, int errors) {
  int err = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (err == 0) err = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (err == 0) err = posix_spawn_file_actions_adddup2(&actions, errors, 2);
  return err;
}

}  // namespace

ChildOutcome RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const std::string& program = args.front();
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) return {false, "cannot start " + program + ": " + std::strerror(errno)};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  pid_t pid = -1;
  int spawned = PlanDescriptors(actions, errors[1]);
  if (spawned == 0) {
    spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, ExecPointers(args).data(), ExecPointers(env).data());
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(errors[1]);
  if (spawned != 0) {
    ::close(errors[0]);
    return {false, "cannot start " + program + ": " + std::strerror(spawned)};
  }
  const std::string messages = ReadAll(errors[0]);
  ::close(errors[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, ""};
  return {false, ExitCause(program, status, messages)};
}

}  // namespace diskcat::cmd
