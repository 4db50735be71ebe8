#include "shell/pty_child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace diskcat {
namespace {

constexpr std::size_t kReadChunk = 4096;

}  // namespace

PtyChildProcess::PtyChildProcess(pid_t pid, int master) : pid_(pid), master_(master) {}

PtyChildProcess::~PtyChildProcess() {
  if (!CheckExited()) KillAndReap();
  close(master_);
}

void PtyChildProcess::KillAndReap() {
  // The interpreter leads its own session; its group holds whatever it started on the terminal.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int wait_status = 0;
  pid_t result;
  while ((result = waitpid(pid_, &wait_status, 0)) < 0 && errno == EINTR) {
  }
  NoteEnd(result == pid_ ? wait_status : W_EXITCODE(0, SIGKILL));
}

bool PtyChildProcess::CheckExited() {
  if (exited_) return true;
  int wait_status = 0;
  const pid_t result = waitpid(pid_, &wait_status, WNOHANG);
  if (result == pid_) NoteEnd(wait_status);
  // ECHILD: someone else reaped it, so how it ended is unknown: a failure.
  if (result < 0 && errno == ECHILD) NoteEnd(W_EXITCODE(1, 0));
  return exited_;
}

void PtyChildProcess::NoteEnd(int wait_status) {
  exited_ = true;
  exit_status_ = WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

std::string PtyChildProcess::ReadOutput(std::chrono::milliseconds timeout) {
  if (end_of_output_) {
    // The output is closed but the child may still run: wait for its end, not for bytes.
    if (!CheckExited()) poll(nullptr, 0, static_cast<int>(timeout.count()));
    CheckExited();
    return {};
  }
  // An exited child has closed its side already, so a quiet terminal after its exit can only be
  // held open by something it left behind; that must not keep the wait going.
  const bool exited_before = CheckExited();
  pollfd ready{master_, POLLIN, 0};
  const int count = poll(&ready, 1, static_cast<int>(timeout.count()));
  if (count == 0 && exited_before) output_abandoned_ = true;
  if (count <= 0) return {};
  return ReadAvailable();
}

std::string PtyChildProcess::ReadAvailable() {
  char buffer[kReadChunk];
  const ssize_t count = read(master_, buffer, sizeof buffer);
  if (count > 0) return std::string(buffer, static_cast<std::size_t>(count));
  // Linux reports the closed slave side as EIO once the buffered output has been read.
  if (count == 0 || (errno != EINTR && errno != EAGAIN)) end_of_output_ = true;
  return {};
}

void PtyChildProcess::WriteInput(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t count = write(master_, keys.data(), keys.size());
    if (count < 0 && errno == EINTR) continue;
    // A full input buffer drops the keys, as a full keyboard buffer does; a closed terminal too.
    if (count <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(count));
  }
}

bool PtyChildProcess::Finished() { return CheckExited() && (end_of_output_ || output_abandoned_); }

}  // namespace diskcat
