/*
 * Runs a program as the child on a new pseudo-terminal and plays its user. Output moves through
 * ReadSome into one growing buffer, and an offset into it marks how much WaitFor has already
 * handed out, so a wait begins where the last successful one stopped. In console mode a pipe
 * carries the child's requests beside the terminal. Finish reads until the terminal closes and
 * then reaps the child; what is left in the pipe is to be drained after that, since a read there
 * can block while the child lives.
 */
#include "pty_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "posix/exec_vectors.h"

namespace diskcat::cmd::testing {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PtySession::PtySession(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, Mode mode) {
  int requests[2] = {-1, -1};
  if (mode == Mode::kCataloguerConsole && ::pipe(requests) != 0) ADD_FAILURE() << "pipe failed";
  pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ == 0) {
    termios modes;
    ::tcgetattr(0, &modes);
    if (mode == Mode::kOwnTerminal) {
      modes.c_lflag |= ICANON | ECHO;
      modes.c_iflag |= ICRNL;
    } else {
      // With ISIG off, a typed Ctrl-C arrives as a byte and raises no signal; with ICRNL off,
      // Enter arrives as a carriage return.
      modes.c_lflag &= ~(ICANON | ECHO | ISIG);
      modes.c_iflag &= ~ICRNL;
      ::close(requests[0]);
      ::setenv("DISKCAT_KEY_REQUEST_FD", std::to_string(requests[1]).c_str(), 1);
      ::setenv("DISKCAT_CONSOLE", "cp437", 1);
    }
    ::tcsetattr(0, TCSANOW, &modes);
    // Set last, so the caller's values win over the two set above.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execvp(argv[0].c_str(), posix::ExecPointers(argv).data());
    ::_exit(127);
  }
  if (pid_ < 0) ADD_FAILURE() << "forkpty failed";
  // The parent must drop its copy of the write end, or the read in ReadRestOfRequests would never
  // see the end of the pipe once the child is gone.
  if (mode == Mode::kCataloguerConsole) {
    ::close(requests[1]);
    key_requests_ = requests[0];
  }
}

bool PtySession::GiveKeyWhenAsked(char key, int timeout_seconds) {
  pollfd fd{key_requests_, POLLIN, 0};
  char request = 0;
  // A request taken here never reaches the request reader, so UnansweredRequests counts just what
  // was left in the pipe.
  if (::poll(&fd, 1, timeout_seconds * 1000) != 1 || ::read(key_requests_, &request, 1) != 1 || request != 'k') {
    ADD_FAILURE() << "no key was asked for";
    return false;
  }
  return ::write(master_, &key, 1) == 1;
}

void PtySession::ReadRestOfRequests() {
  char bytes[64];
  for (ssize_t got; (got = ::read(key_requests_, bytes, sizeof bytes)) > 0;) {  // the writer has ended: no wait
    requests_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
  }
}

int PtySession::UnansweredRequests() {
  ReadRestOfRequests();
  return requests_.TakeKeyRequests();
}

std::optional<std::string> PtySession::LabelTried() {
  ReadRestOfRequests();
  return requests_.TakeLabelTried();
}

termios PtySession::Modes() const {
  termios modes{};
  ::tcgetattr(master_, &modes);
  return modes;
}

PtySession::~PtySession() {
  // Finish sets the pid to -1 after reaping; kill with -1 would go to every process it may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (key_requests_ >= 0) ::close(key_requests_);
}

bool PtySession::ReadSome(int timeout_ms) {
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, timeout_ms) <= 0) return false;
  char buffer[1024];
  const ssize_t got = ::read(master_, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) {  // EIO once the child has closed the terminal
    closed_ = true;
    return false;
  }
  shown_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

std::string PtySession::WaitFor(const std::string& marker, int timeout_seconds) {
  // Fixed once, so output that trickles in cannot stretch the wait.
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  std::size_t found;
  while ((found = shown_.find(marker, consumed_)) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !ReadSome(static_cast<int>(left))) {
      ADD_FAILURE() << "never shown: " << marker << "\nshown:\n" << shown_.substr(consumed_);
      return shown_.substr(consumed_);
    }
  }
  // The text includes the marker: with 10 bytes consumed and a 3-byte marker found at 25, it is
  // bytes 10 to 27, and the next search starts at 28.
  const std::string text = shown_.substr(consumed_, found + marker.size() - consumed_);
  consumed_ = found + marker.size();
  return text;
}

void PtySession::Signal(int signal_number) { ::kill(pid_, signal_number); }

void PtySession::Type(const std::string& keys) {
  ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

int PtySession::Finish(std::string* rest, int timeout_seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  // The terminal closes when the child ends: by then everything it wrote has been read.
  while (!closed_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return -1;
    ReadSome(static_cast<int>(left));
  }
  int status = 0;
  if (::waitpid(pid_, &status, 0) != pid_) return -1;
  pid_ = -1;
  if (rest) *rest = shown_.substr(consumed_);
  // A child killed by a signal has no exit status and gives -1 too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace diskcat::cmd::testing
