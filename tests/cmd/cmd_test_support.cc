/*
 * Runs programs as child processes for the tests, and reads or damages the files they work on.
 * Interpreter and Tool prepare RunOptions and call Run, which makes three pipes, starts the child,
 * feeds its input, then collects both outputs until they end or time runs out, and reaps the
 * child. A child with a resource limit is forked, because the limit has to be set between fork and
 * exec; the others are spawned. The byte helpers open the file by path on every call, so a test
 * can mix them with runs of the interpreter.
 */
#include "cmd_test_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "posix/exec_vectors.h"

namespace diskcat::cmd::testing {
namespace {

// Callback for nftw: remove takes files and emptied directories alike, and a nonzero result ends
// the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// Seconds on the monotonic clock, so setting the system time during a run cannot move a deadline.
double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// Drains both pipes until they close or the deadline passes.
bool Collect(int out_fd, int err_fd, RunResult& result, double deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // Worked out anew each round, so the limit covers the whole run and not each wait: with 20 s
    // allowed and 19.5 s gone, poll gets about 500 ms.
    const int wait_ms = static_cast<int>((deadline - Now()) * 1000);
    if (wait_ms <= 0) return false;
    if (::poll(fds, 2, wait_ms) < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // poll skips a negative descriptor, so a closed pipe no longer wakes the loop while the
        // other is still open.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

// Runs in the forked process and never returns: it ends in exec or in _exit, which skips the exit
// handlers and unwritten buffers copied from the test process. A failure on the way shows as
// status 125 for a limit, 126 for the directory and 127 for exec.
void Child(const std::vector<std::string>& argv, const RunOptions& options, int in, int out, int err) {
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
  // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
  // instead of killing the program.
  if (options.file_size_limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
  }
  if (options.address_space_limit) {
    const rlimit limit{*options.address_space_limit, *options.address_space_limit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
  }
  const std::vector<std::string> env = posix::EnvironmentWith(options.env);
  ::execvpe(argv[0].c_str(), posix::ExecPointers(argv).data(), posix::ExecPointers(env).data());
  ::_exit(127);
}

// Without limits to set, the child is spawned rather than forked: a fork copies the page tables
// of the whole test process (under the sanitizers, gigabytes of shadow memory) only for exec to
// throw them away, and that copy was most of what these suites spent.
pid_t Spawn(const std::vector<std::string>& argv, const RunOptions& options, int in, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  const std::vector<std::string> env = posix::EnvironmentWith(options.env);
  pid_t pid = -1;
  // The error comes back as the return value, not in errno. The vectors from ExecPointers are
  // temporaries that live until the call has returned.
  const int failed = ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, posix::ExecPointers(argv).data(),
                                    posix::ExecPointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(failed);
  return failed == 0 ? pid : -1;
}

// Repeats short writes until all is sent, then closes the pipe so the child sees the end of its
// input. If the child quits without reading, write fails, since Run ignores SIGPIPE, and the rest
// is dropped.
void FeedInput(int fd, const std::string& input) {
  std::size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/diskcat-cmd-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = pattern;
}

// FTW_DEPTH visits a directory after its contents, as it must be empty to be removed; FTW_PHYS
// removes symbolic links without following them.
TempDir::~TempDir() { ::nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  int in[2], out[2], err[2];
  // Close-on-exec, so the child holds no other end and sees the end of its input.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
  }
  ::signal(SIGPIPE, SIG_IGN);
  pid_t pid = -1;
  if (options.file_size_limit || options.address_space_limit) {
    pid = ::fork();
    if (pid == 0) Child(argv, options, in[0], out[1], err[1]);
  } else {
    pid = Spawn(argv, options, in[0], out[1], err[1]);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The parent has closed its copies of the child's ends by now; with a write end still open here,
  // Collect would never see the end of the output.
  FeedInput(in[1], options.input);
  RunResult result;
  result.timed_out = !Collect(out[0], err[0], result, Now() + options.timeout_seconds);
  // The test for a positive pid matters: kill with -1 would signal every process the user may
  // signal.
  if (result.timed_out && pid > 0) ::kill(pid, SIGKILL);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  result.signalled = WIFSIGNALED(status);
  // A timed-out run gives -1 even if the child managed to exit before the kill.
  result.status = WIFEXITED(status) && !result.timed_out ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Tool(const std::vector<std::string>& argv) {
  RunOptions options;
  options.env["MTOOLS_SKIP_CHECK"] = "1";
  const RunResult result = Run(argv, options);
  std::string command;
  for (const std::string& arg : argv) command += arg + " ";
  EXPECT_EQ(result.status, 0) << command << "\n" << result.out << result.err;
  return result.out;
}

RunResult Interpreter(const std::string& text, const std::string& drive, RunOptions options) {
  options.env["DISKCAT_DRIVE_A"] = drive;
  // try_emplace leaves a DIRCMD that the test itself put in options.
  options.env.try_emplace("DIRCMD", "");  // the tester's own default switches must not count
  return Run({DISKCAT_CMD_PATH, "/C", text}, options);
}

void ExpectRootAndTree(const std::string& drive, const std::string& root_error, const std::string& root,
                       const std::string& tree_error, const std::string& tree) {
  const RunResult root_run = Interpreter("dir A:", drive);
  const RunResult tree_run = Interpreter("dir A: /s", drive);
  EXPECT_EQ(root_run.err, root_error);
  EXPECT_EQ(root_run.out, root_error.empty() ? root : "");
  EXPECT_EQ(tree_run.err, tree_error);
  EXPECT_EQ(tree_run.out, tree_error.empty() ? tree : "");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// The file must exist already, as it is neither created nor cut. ASSERT macros need a void
// function and leave only this helper, so the calling test goes on; the getters return values and
// use EXPECT instead.
void SetByte(const std::string& path, std::uint64_t offset, std::uint8_t value) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::pwrite(fd, &value, 1, static_cast<off_t>(offset)), 1);
  ::close(fd);
}

// Low byte first, as FAT stores its numbers: 0x1234 is written as 34h 12h.
void SetU16(const std::string& path, std::uint64_t offset, std::uint16_t value) {
  SetByte(path, offset, value & 0xFF);
  SetByte(path, offset + 1, value >> 8);
}

void SetU32(const std::string& path, std::uint64_t offset, std::uint32_t value) {
  SetU16(path, offset, value & 0xFFFF);
  SetU16(path, offset + 2, value >> 16);
}

std::uint8_t GetByte(const std::string& path, std::uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::uint8_t value = 0;
  EXPECT_EQ(::pread(fd, &value, 1, static_cast<off_t>(offset)), 1) << path << " at " << offset;
  ::close(fd);
  return value;
}

std::uint16_t GetU16(const std::string& path, std::uint64_t offset) {
  return static_cast<std::uint16_t>(GetByte(path, offset) | (GetByte(path, offset + 1) << 8));
}

std::uint32_t GetU32(const std::string& path, std::uint64_t offset) {
  // The cast comes before the shift because a 16-bit value is promoted to int, where 0x8000 << 16
  // does not fit.
  return GetU16(path, offset) | (static_cast<std::uint32_t>(GetU16(path, offset + 2)) << 16);
}

void Truncate(const std::string& path, std::uint64_t size) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

void FillBytes(const std::string& path, std::uint64_t offset, std::uint64_t length, std::uint8_t value) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  const std::string bytes(length, static_cast<char>(value));
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(length));
  ::close(fd);
}

// Blank lines are kept, and text after the last CR LF is returned but fails the test: "a\r\n\r\nb"
// gives "a", "" and "b" with one failure.
std::vector<std::string> ListingLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in: " << line;
    lines.push_back(line);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line has no CR LF: " << line;
      break;
    }
    start = end + 2;
  }
  return lines;
}

}  // namespace diskcat::cmd::testing
