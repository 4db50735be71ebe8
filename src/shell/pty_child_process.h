#pragma once
// A running command interpreter seen through the master side of its pseudo-terminal.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "services/platform.h"

namespace diskcat {

class PtyChildProcess : public ChildProcess {
 public:
  // Takes over `master` (non-blocking, closed on destruction) and the child `pid` (always reaped
  // on destruction; killed first, with its process group, when still running).
  PtyChildProcess(pid_t pid, int master);
  ~PtyChildProcess() override;
  PtyChildProcess(const PtyChildProcess&) = delete;
  PtyChildProcess& operator=(const PtyChildProcess&) = delete;

  std::string ReadOutput(std::chrono::milliseconds timeout) override;
  void WriteInput(std::string_view keys) override;
  bool Finished() override;
  int ExitStatus() override { return exit_status_; }

 private:
  bool CheckExited();
  void NoteEnd(int wait_status);
  std::string ReadAvailable();
  void KillAndReap();

  pid_t pid_;
  int master_;
  bool exited_ = false;
  int exit_status_ = 0;
  bool end_of_output_ = false;
  // The child ended but something it started still holds the terminal open and is quiet.
  bool output_abandoned_ = false;
};

}  // namespace diskcat
