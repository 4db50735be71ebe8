#include "shell/pty_child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "posix/read.h"
#include "posix/retry.h"
#include "posix/write_all.h"

namespace diskcat::shell {
namespace {

constexpr std::size_t kReadChunk = 4096;

}  // namespace

PtyChildProcess::PtyChildProcess(pid_t pid, int master, int key_requests, int pidfd)
    : pid_(pid), master_(master), key_requests_(key_requests), pidfd_(pidfd) {}

PtyChildProcess::~PtyChildProcess() {
  if (!exited_) Reap(WNOHANG);
  if (!exited_) KillAndReap();
}

void PtyChildProcess::KillAndReap() {
  // The interpreter leads its own session; its group holds whatever it started on the terminal.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  Reap(0);
  if (!exited_) NoteEnd(W_EXITCODE(0, SIGKILL));
}

void PtyChildProcess::Reap(int options) {
  int wait_status = 0;
  const pid_t result = posix::RetryInterrupted([&] { return waitpid(pid_, &wait_status, options); });
  if (result == pid_) NoteEnd(wait_status);
  // ECHILD: someone else reaped it, so how it ended is unknown: a failure.
  if (result < 0 && errno == ECHILD) NoteEnd(W_EXITCODE(1, 0));
}

void PtyChildProcess::NoteEnd(int wait_status) {
  exited_ = true;
  exit_status_ = WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

console::ChildProcess::Activity PtyChildProcess::Wait(console::Keyboard& keyboard) {
  Activity activity;
  if (!exited_) {
    // A negative descriptor is skipped by poll: whatever has ended is no longer watched.
    pollfd watched[] = {{end_of_output_ ? -1 : master_.get(), POLLIN, 0},
                        {key_requests_.get(), POLLIN, 0},
                        {pidfd_.get(), POLLIN, 0}};
    activity.key = keyboard.WaitKeyOrReady(watched);
    if (watched[0].revents != 0) ReadAvailable(activity.output);
    if (watched[1].revents != 0) ReadRequests(true);
    if (watched[2].revents != 0) Reap(WNOHANG);
    activity.keys_asked = requests_.TakeKeyRequests();
    activity.label_tried = requests_.TakeLabelTried();
    if (!exited_) return activity;
  }
  // What it said on the pipe before it ended is there to be read; whatever it started may hold
  // the pipe open, so only what is there now is taken.
  ReadRequests(false);
  if (auto label = requests_.TakeLabelTried()) activity.label_tried = std::move(label);
  // Everything the child wrote before it ended is readable now: once the terminal has nothing
  // more, only something it left behind can still hold it open, and that must not keep the wait
  // going.
  while (!end_of_output_ && !output_abandoned_) {
    const std::size_t before = activity.output.size();
    ReadAvailable(activity.output);
    if (activity.output.size() == before && !end_of_output_) output_abandoned_ = true;
  }
  return activity;
}

void PtyChildProcess::ReadAvailable(std::string& output) {
  char buffer[kReadChunk];
  const ssize_t count = posix::ReadSome(master_.get(), buffer, sizeof buffer);
  if (count > 0) {
    output.append(buffer, static_cast<std::size_t>(count));
    return;
  }
  // Linux reports the closed slave side as EIO once the buffered output has been read.
  if (count == 0 || errno != EAGAIN) end_of_output_ = true;
}

void PtyChildProcess::ReadRequests(bool wait) {
  char bytes[64];
  while (key_requests_.valid()) {
    if (!wait) {
      pollfd ready{key_requests_.get(), POLLIN, 0};
      if (posix::RetryInterrupted([&] { return poll(&ready, 1, 0); }) <= 0) return;
    }
    const ssize_t count = posix::ReadSome(key_requests_.get(), bytes, sizeof bytes);
    if (count > 0) {
      requests_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
      if (wait) return;
      continue;
    }
    if (count == 0 || errno != EAGAIN) {
      // Every writer has gone: no more requests can come.
      key_requests_.reset();
    }
    return;
  }
}

void PtyChildProcess::WriteKey(std::uint8_t key) {
  const char byte = static_cast<char>(key);
  // A terminal that takes no more input drops the key, as a full keyboard buffer does.
  posix::WriteAll(master_.get(), std::string_view(&byte, 1));
}

void PtyChildProcess::Interrupt() {
  if (!exited_) kill(-pid_, SIGINT);
}

}  // namespace diskcat::shell
