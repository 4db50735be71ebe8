#pragma once
// While an append is in force, SIGTERM, SIGINT, SIGHUP and SIGQUIT undo it at once and end the process
// with 128 + the signal, so that a Ctrl-C or a closed terminal never leaves part of an append in
// the file. (SIGKILL cannot be caught: the rollback record left behind undoes the append at the
// next touch.)

#include <csignal>
#include <optional>
#include <string>

#include "catalogue/append_rollback.h"
#include "posix/signals.h"

namespace diskcat::catalogue {

class AppendSignalGuard {
 public:
  // Holds the signals back until Arm, so none can arrive half-way through the setup. Throws
  // std::system_error when the handler cannot be set (nothing is in force yet).
  AppendSignalGuard();
  // Gives the dispositions back. The signals stay held back: once an append has finished or been
  // undone, the command's outcome is decided, and a signal waits until the interpreter ends so
  // that its exit status tells what happened to the file.
  ~AppendSignalGuard();
  AppendSignalGuard(const AppendSignalGuard&) = delete;
  AppendSignalGuard& operator=(const AppendSignalGuard&) = delete;

  // The append `record` describes, on `fd`, is in force: a signal from now on undoes it, removes
  // the record at `record_path` and syncs the directory open at `directory_fd`.
  void Arm(int fd, const AppendRollback& record, const std::string& record_path, int directory_fd);
  // The append is finished or undone; signals are held back again.
  void Disarm();

 private:
  sigset_t ending_signals_;
  std::optional<posix::SignalHandlers> handlers_;
};

}  // namespace diskcat::catalogue
