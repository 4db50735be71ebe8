#pragma once
// A running command interpreter seen through the master side of its pseudo-terminal, the read end
// of its key-request pipe and a pidfd that becomes readable when it ends.

#include <sys/types.h>

#include "posix/unique_fd.h"
#include "console/console_requests.h"
#include "console/platform.h"

namespace diskcat::shell {

class PtyChildProcess : public console::ChildProcess {
 public:
  // Takes over `master` (non-blocking), `key_requests` and `pidfd` (all closed on destruction) and
  // the child `pid` (always reaped on destruction; killed first, with its process group, when
  // still running).
  PtyChildProcess(pid_t pid, int master, int key_requests, int pidfd);
  ~PtyChildProcess() override;
  PtyChildProcess(const PtyChildProcess&) = delete;
  PtyChildProcess& operator=(const PtyChildProcess&) = delete;

  Activity Wait(console::Keyboard& keyboard) override;
  void WriteKey(std::uint8_t key) override;
  void Interrupt() override;
  bool Finished() override { return exited_ && (end_of_output_ || output_abandoned_); }
  int ExitStatus() override { return exit_status_; }

 private:
  void Reap(int options);
  void NoteEnd(int wait_status);
  void KillAndReap();
  // Appends what the terminal holds now; notes when its slave side is closed.
  void ReadAvailable(std::string& output);
  // Takes what the request pipe holds now into the reader; `wait` false: only what is there.
  void ReadRequests(bool wait);

  pid_t pid_;
  posix::UniqueFd master_;
  posix::UniqueFd key_requests_;
  posix::UniqueFd pidfd_;
  bool exited_ = false;
  int exit_status_ = 0;
  bool end_of_output_ = false;
  // The child ended but something it started still holds the terminal open.
  bool output_abandoned_ = false;
  console::ConsoleRequestReader requests_;
};

}  // namespace diskcat::shell
