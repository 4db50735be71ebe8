/*
 * Written raises the mark of bytes written, and a worker thread asks the kernel to start writing
 * out whatever lies between its last request and that mark.
 */
#include "merge/writeback_ahead.h"

#include <fcntl.h>

namespace diskcat::merge {

WritebackAhead::WritebackAhead(int fd) : fd_(fd), thread_([this] { Work(); }) {}

WritebackAhead::~WritebackAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void WritebackAhead::Written(std::uint64_t end) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (end <= written_) return;
    written_ = end;
  }
  changed_.notify_one();
}

void WritebackAhead::Work() {
  std::uint64_t started = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || written_ > started; });
    // Bytes not yet hinted are left to the final sync.
    if (stopping_) return;
    const std::uint64_t end = written_;
    // Unlocked during the call, so that Written never waits for the disk.
    lock.unlock();
    (void)::sync_file_range(fd_, static_cast<off_t>(started), static_cast<off_t>(end - started), SYNC_FILE_RANGE_WRITE);
    started = end;
    lock.lock();
  }
}

}  // namespace diskcat::merge
