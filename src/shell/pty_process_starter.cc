#include "shell/pty_process_starter.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <initializer_list>
#include <utility>

#include "posix/exec_vectors.h"
#include "posix/read.h"
#include "posix/retry.h"
#include "posix/signals.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"
#include "shell/pty_child_process.h"
#include "shell/pty_modes.h"

namespace diskcat::shell {
namespace {

// The signals a terminal program expects in their default state, whatever the cataloguer did
// with them for its own console.
constexpr std::initializer_list<int> kDefaultSignals = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU,
                                                      SIGPIPE, SIGHUP,  SIGCHLD, SIGTERM};

// What the child needs between fork and exec, made before the fork: the child may not allocate.
struct ChildSetup {
  char* const* argv;
  char* const* envp;
  int terminal;
  int key_request;
  int error_pipe;
};

// Runs in the child between fork and exec, so only async-signal-safe calls. Any failure is
// reported through the error pipe as its errno.
[[noreturn]] void ExecChild(const ChildSetup& setup) {
  const bool ready = setsid() >= 0 && ioctl(setup.terminal, TIOCSCTTY, 0) == 0 &&
                     dup2(setup.terminal, STDIN_FILENO) >= 0 && dup2(setup.terminal, STDOUT_FILENO) >= 0 &&
                     dup2(setup.terminal, STDERR_FILENO) >= 0 && fcntl(setup.key_request, F_SETFD, 0) == 0;
  int error = ready ? posix::DefaultSignalsForExec(kDefaultSignals) : errno;
  if (error == 0) {
    execve(setup.argv[0], setup.argv, setup.envp);
    error = errno;
  }
  posix::SignalSafeWriteAll(setup.error_pipe, reinterpret_cast<const char*>(&error), sizeof error);
  _exit(127);
}

// The failure the child reported, or 0 when the pipe closed on a successful exec.
int ReadExecError(int error_pipe) {
  int error = 0;
  const ssize_t count = posix::ReadSome(error_pipe, &error, sizeof error);
  return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void Reap(pid_t pid) {
  posix::RetryInterrupted([&] { return waitpid(pid, nullptr, 0); });
}

// A pseudo-terminal pair, both sides close-on-exec, the slave side in the interpreter's modes and
// size and the master side non-blocking. Returns 0 or the errno of the step that failed.
int OpenTerminal(posix::UniqueFd& master, posix::UniqueFd& slave) {
  master.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master.get() < 0 || grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) return errno;
  char name[PATH_MAX];
  if (ptsname_r(master.get(), name, sizeof name) != 0) return errno;
  slave.reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave.get() < 0) return errno;
  const termios modes = InterpreterTerminalModes();
  const winsize size = InterpreterWindowSize();
  // A terminal left in other modes would echo keys and edit lines behind the interpreter's back.
  if (tcsetattr(slave.get(), TCSANOW, &modes) != 0 || ioctl(slave.get(), TIOCSWINSZ, &size) != 0) return errno;
  const int flags = fcntl(master.get(), F_GETFL);
  if (flags < 0 || fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  return 0;
}

// A pipe, both ends close-on-exec. Returns 0 or the errno.
int OpenPipe(posix::UniqueFd& read_end, posix::UniqueFd& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return 0;
}

// The cataloguer's own environment, except that the terminal is declared dumb (the screen it
// writes to understands CR, LF, BS, BEL, TAB and FF, and shows any escape sequence as glyphs),
// its output goes to a code page 437 console, and it asks for every key through `key_request`.
std::vector<std::string> ChildEnvironment(int key_request) {
  return posix::EnvironmentWith(
      {{"TERM", "dumb"}, {"DISKCAT_CONSOLE", "cp437"}, {"DISKCAT_KEY_REQUEST_FD", std::to_string(key_request)}});
}

int OpenPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::unique_ptr<console::ChildProcess> PtyProcessStarter::Start(const std::vector<std::string>& argv, int& error) {
  if (argv.empty()) {
    error = EINVAL;
    return nullptr;
  }
  posix::UniqueFd master, slave, key_read, key_write, error_read, error_write;
  error = OpenTerminal(master, slave);
  if (error == 0) error = OpenPipe(key_read, key_write);
  if (error == 0) error = OpenPipe(error_read, error_write);
  if (error != 0) return nullptr;

  const std::vector<std::string> environment_entries = ChildEnvironment(key_write.get());
  std::vector<char*> arguments = posix::ExecPointers(argv);
  std::vector<char*> environment = posix::ExecPointers(environment_entries);
  const pid_t pid = fork();
  if (pid == 0) ExecChild({arguments.data(), environment.data(), slave.get(), key_write.get(), error_write.get()});
  if (pid < 0) {
    error = errno;
    return nullptr;
  }
  // The child's ends: the interpreter must be the only holder of its terminal and its pipe.
  slave.reset();
  key_write.reset();
  error_write.reset();
  posix::UniqueFd pidfd(OpenPidfd(pid));
  const int start_error = !pidfd ? errno : ReadExecError(error_read.get());
  if (start_error != 0) {
    pidfd.reset();
    kill(pid, SIGKILL);
    Reap(pid);
    error = start_error;
    return nullptr;
  }
  return std::make_unique<PtyChildProcess>(pid, master.release(), key_read.release(), pidfd.release());
}

}  // namespace diskcat::shell
