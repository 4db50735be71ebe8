/*
 * Runs diskcat in a child process on a pseudo-terminal and gathers its exit status, standard error
 * and terminal output. StartDiskcat prepares whatever allocates or looks up users before the fork,
 * since the child may make only async-signal-safe calls. The parent then reads the error pipe to
 * its end, reaps the child and drains the terminal last.
 */
#include "diskcat_start.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "posix/exec_vectors.h"

namespace diskcat::testing {
namespace {

// Far longer than any refusal takes; reached only when diskcat wrongly went on to run.
constexpr std::chrono::seconds kLongestStart{60};

struct Terminal {
  int controller = -1;
  int terminal = -1;
};

// On a failed step terminal stays below 0, which StartDiskcat checks before it forks. O_NOCTTY
// keeps the test process from acquiring the terminal, which the child claims for its own session.
Terminal OpenTerminal() {
  Terminal pty;
  pty.controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.controller < 0 || ::grantpt(pty.controller) != 0 || ::unlockpt(pty.controller) != 0) return pty;
  pty.terminal = ::open(::ptsname(pty.controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // winsize takes rows before columns: 25 rows of 80.
  const winsize size{25, 80, 0, 0};
  ::ioctl(pty.terminal, TIOCSWINSZ, &size);
  return pty;
}

// The checkout may lie where only its owner may go (root's home is 0700): a run that gives root
// up starts copies of diskcat and diskcat-cmd, side by side in a directory anyone may enter, made
// once for the tests of this process and removed at its end.
class ProgramsForAnyone {
 public:
  ProgramsForAnyone() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "diskcat-programs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    // mkdtemp creates the directory with mode 0700; 0755 lets another user enter it and start the
    // copies.
    fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    for (const fs::path program : {DISKCAT_PATH, DISKCAT_CMD_PATH}) {
      fs::copy_file(program, directory_ / program.filename());
    }
    diskcat_ = (directory_ / fs::path(DISKCAT_PATH).filename()).string();
  }
  ~ProgramsForAnyone() {
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing out of the destructor.
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }
  const std::string& diskcat() const { return diskcat_; }

 private:
  std::filesystem::path directory_;
  std::string diskcat_;
};

const std::string& DiskcatForAnyone() {
  // A local static, so the copies are made at the first run that gives root up, and not at all
  // without one.
  static const ProgramsForAnyone programs;
  return programs.diskcat();
}

// In the child: only async-signal-safe calls from here to exec.
[[noreturn]] void BecomeDiskcat(const Terminal& pty, int error_fd, const std::string& directory, bool as_nobody,
                                char** argv, char** envp, uid_t nobody, gid_t nogroup) {
  ::setsid();
  ::ioctl(pty.terminal, TIOCSCTTY, 0);
  ::dup2(pty.terminal, 0);
  ::dup2(pty.terminal, 1);
  ::dup2(error_fd, 2);
  // The directory is entered while still root, as its mode may shut the other user out. Exit
  // status 126 stands for a failed preparation, 127 for a failed exec.
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  // Groups go first and the user last, because after setuid the process may no longer change its
  // groups. Dropping the groups needs root, so under any other user such a run ends with 126.
  if (as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0)) ::_exit(126);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// The pipe ends when its last write end is closed, so the caller must close its own copy first.
// After a timeout the child is killed but not reaped; that is left to the caller's waitpid.
std::string ReadUntilEnd(int fd, pid_t child, bool& ended) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + kLongestStart;
  for (;;) {
    using std::chrono::milliseconds;
    // Measured afresh in each round against one fixed deadline, so output that trickles in does
    // not prolong the wait.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) == 0) {
      ::kill(child, SIGKILL);
      ended = false;
      return text;
    }
    char chunk[4096];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

// Takes what the terminal has buffered; O_NONBLOCK makes the read fail instead of waiting once
// nothing is left.
std::string ReadWaiting(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
  return text;
}

}  // namespace

unsigned NobodyUser() {
  const passwd* entry = ::getpwnam("nobody");
  return entry ? entry->pw_uid : 65534;
}

unsigned NobodyGroup() {
  const passwd* entry = ::getpwnam("nobody");
  return entry ? entry->pw_gid : 65534;
}

DiskcatEnd StartDiskcat(const std::string& directory, const DiskcatStart& start) {
  std::vector<std::string> arguments{start.as_nobody ? DiskcatForAnyone() : std::string(DISKCAT_PATH)};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  // COMSPEC is entered before the case's own variables, so a case that sets it replaces this
  // value.
  std::map<std::string, std::string> overrides{{"COMSPEC", ""}};
  for (const auto& [name, value] : start.environment) overrides[name] = value;
  const std::vector<std::string> environment = posix::EnvironmentWith(overrides);
  std::vector<char*> argv = posix::ExecPointers(arguments);
  std::vector<char*> envp = posix::ExecPointers(environment);
  // Looked up before the fork, as getpwnam is not async-signal-safe.
  const uid_t nobody = NobodyUser();
  const gid_t nogroup = NobodyGroup();

  DiskcatEnd end;
  const Terminal pty = OpenTerminal();
  int error_pipe[2];
  if (pty.terminal < 0 || ::pipe2(error_pipe, O_CLOEXEC) != 0) return end;
  const pid_t child = ::fork();
  if (child < 0) return end;
  if (child == 0) {
    BecomeDiskcat(pty, error_pipe[1], directory, start.as_nobody, argv.data(), envp.data(), nobody, nogroup);
  }
  ::close(error_pipe[1]);
  ::close(pty.terminal);
  bool ended = true;
  end.error_output = ReadUntilEnd(error_pipe[0], child, ended);
  ::close(error_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by the timeout or by any signal keeps the default status of -1.
  if (ended && WIFEXITED(status)) end.status = WEXITSTATUS(status);
  end.terminal_output = ReadWaiting(pty.controller);
  ::close(pty.controller);
  return end;
}

}  // namespace diskcat::testing
