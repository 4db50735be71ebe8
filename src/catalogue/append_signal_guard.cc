#include "catalogue/append_signal_guard.h"

#include <fcntl.h>
#include <unistd.h>

namespace diskcat {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the handler needs, set before the signals are let through.
volatile sig_atomic_t armed = 0;
int append_fd = -1;
off_t original_length = 0;
bool removed_end_mark = false;
const char* record_path = nullptr;
int directory_fd = -1;

// Only async-signal-safe calls: the one undo of an append, then the record goes.
extern "C" void UndoAppendAndExit(int signal_number) {
  if (armed) {
    (void)UndoAppend(append_fd, static_cast<std::uint64_t>(original_length), removed_end_mark);
    (void)::unlink(record_path);
    (void)::fsync(directory_fd);
  }
  ::_exit(128 + signal_number);
}

}  // namespace

AppendSignalGuard::AppendSignalGuard() {
  sigemptyset(&ending_signals_);
  for (int signal_number : kEndingSignals) sigaddset(&ending_signals_, signal_number);
  ::sigprocmask(SIG_BLOCK, &ending_signals_, nullptr);
  struct sigaction action {};
  action.sa_handler = UndoAppendAndExit;
  sigfillset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) ::sigaction(kEndingSignals[i], &action, &saved_[i]);
}

AppendSignalGuard::~AppendSignalGuard() {
  Disarm();
  for (int i = 0; i < 3; ++i) ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
}

void AppendSignalGuard::Arm(int fd, const AppendRollback& record, const std::string& path, int dir_fd) {
  append_fd = fd;
  original_length = static_cast<off_t>(record.original_length);
  removed_end_mark = record.removed_end_mark;
  record_path = path.c_str();
  directory_fd = dir_fd;
  armed = 1;
  ::sigprocmask(SIG_UNBLOCK, &ending_signals_, nullptr);
}

void AppendSignalGuard::Disarm() {
  ::sigprocmask(SIG_BLOCK, &ending_signals_, nullptr);
  armed = 0;
}

}  // namespace diskcat
