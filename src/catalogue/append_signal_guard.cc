#include "catalogue/append_signal_guard.h"

#include <fcntl.h>
#include <unistd.h>

namespace diskcat::catalogue {
namespace {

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
  handlers_.emplace(posix::kEndingSignals, UndoAppendAndExit,
                    posix::SignalHandlers::Options{.hold_all_while_handling = true});
}

AppendSignalGuard::~AppendSignalGuard() {
  Disarm();
  handlers_.reset();
}

void AppendSignalGuard::Arm(int fd, const AppendRollback& record, const std::string& path, int dir_fd) {
  append_fd = fd;
  original_length = static_cast<off_t>(record.original_length);
  removed_end_mark = record.removed_end_mark;
  record_path = path.c_str();
  directory_fd = dir_fd;
  armed = 1;
  if (::pthread_sigmask(SIG_UNBLOCK, &held_.set(), nullptr) != 0) {
    // The signals stay held back for the whole append and arrive once the guard ends: the file
    // is whole either way.
  }
}

void AppendSignalGuard::Disarm() {
  if (::pthread_sigmask(SIG_BLOCK, &held_.set(), nullptr) != 0) {
    // A signal then ends the process at once, without an undo: the outcome is already decided.
  }
  armed = 0;
}

}  // namespace diskcat::catalogue
