#pragma once
// While an append is in force, the ending signals undo it at once and end the process with 128 +
// the signal, so that a Ctrl-C or a closed terminal never leaves part of an append in the file.
// (SIGKILL cannot be caught: the rollback record left behind undoes the append at the next touch.)

#include <csignal>
#include <optional>
#include <string>

#include "catalogue/append_rollback.h"
#include "posix/failure.h"
#include "posix/signals.h"

namespace diskcat::catalogue {

class AppendSignalGuard {
 public:
  // Holds the signals back until Arm, so none can arrive half-way through the setup. Throws
  // posix::Failure when the handler cannot be set (nothing is in force yet).
  AppendSignalGuard();
  // Gives the dispositions back, then the mask found: an ending signal that came once the append
  // was over takes its usual effect now. A caller that wants it to wait longer holds it itself.
  ~AppendSignalGuard();
  AppendSignalGuard(const AppendSignalGuard&) = delete;
  AppendSignalGuard& operator=(const AppendSignalGuard&) = delete;

  // The append `record` describes, on `fd`, is in force: a signal from now on undoes it, removes
  // the record at `record_path` and syncs the directory open at `directory_fd`.
  void Arm(int fd, const AppendRollback& record, const std::string& record_path, int directory_fd);
  // The append is finished or undone; signals are held back again.
  void Disarm();

 private:
  posix::HeldSignals held_;  // the mask found comes back after the dispositions
  std::optional<posix::SignalHandlers> handlers_;
};

}  // namespace diskcat::catalogue
