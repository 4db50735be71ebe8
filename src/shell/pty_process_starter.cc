#include "shell/pty_process_starter.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "services/exec_vectors.h"
#include "services/write_all.h"
#include "shell/pty_child_process.h"
#include "shell/pty_modes.h"

namespace diskcat {
namespace {

// The signals a terminal program expects in their default state, whatever the cataloguer did
// with them for its own console.
constexpr int kDefaultSignals[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP, SIGCHLD, SIGTERM};

// Runs in the child between fork and exec, so only async-signal-safe calls.
[[noreturn]] void ExecChild(char* const argv[], char* const envp[], int error_pipe) {
  for (int signal_number : kDefaultSignals) ::signal(signal_number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(argv[0], argv, envp);
  const int error = errno;
  SignalSafeWriteAll(error_pipe, reinterpret_cast<const char*>(&error), sizeof error);
  _exit(127);
}

// The exec failure the child reported, or 0 when the pipe closed on a successful exec.
int ReadExecError(int error_pipe) {
  int error = 0;
  ssize_t count;
  do {
    count = read(error_pipe, &error, sizeof error);
  } while (count < 0 && errno == EINTR);
  return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The cataloguer's own environment, except that the terminal is declared dumb: the screen it
// writes to understands CR, LF, BS, BEL, TAB and FF, and shows any escape sequence as glyphs.
std::vector<std::string> ChildEnvironment() { return EnvironmentWith({{"TERM", "dumb"}}); }

}  // namespace

std::unique_ptr<ChildProcess> PtyProcessStarter::Start(const std::vector<std::string>& argv, int& error) {
  if (argv.empty()) {
    error = EINVAL;
    return nullptr;
  }
  // Built before the fork: the child may not allocate.
  const std::vector<std::string> environment_entries = ChildEnvironment();
  std::vector<char*> arguments = ExecPointers(argv);
  std::vector<char*> environment = ExecPointers(environment_entries);
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    error = errno;
    return nullptr;
  }
  termios modes = InterpreterTerminalModes();
  winsize size = InterpreterWindowSize();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &modes, &size);
  if (pid == 0) {
    close(error_pipe[0]);
    ExecChild(arguments.data(), environment.data(), error_pipe[1]);
  }
  const int fork_error = errno;
  close(error_pipe[1]);
  if (pid < 0) {
    close(error_pipe[0]);
    error = fork_error;
    return nullptr;
  }
  const int exec_error = ReadExecError(error_pipe[0]);
  close(error_pipe[0]);
  if (exec_error != 0) {
    Reap(pid);
    close(master);
    error = exec_error;
    return nullptr;
  }
  // Not inherited by later children; never blocks the conversation loop.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return std::make_unique<PtyChildProcess>(pid, master);
}

}  // namespace diskcat
