/*
 * Worker threads claim range indexes from a shared counter, search them without holding the lock
 * and leave each result in its slot; the taker empties the slots in file order. One mutex guards
 * slots and counters, and one condition variable wakes both sides.
 */
#include "find/range_pool.h"

namespace diskcat {

RangePool::RangePool(int fd, std::vector<std::uint64_t> bounds, const DosWildcard& pattern, unsigned threads)
    : fd_(fd), bounds_(std::move(bounds)), pattern_(pattern), window_(2 * threads), done_(ranges()) {
  for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { Work(); });
}

RangePool::~RangePool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void RangePool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // With 4 threads the window is 8: once ranges 0 to 2 are taken, ranges up to 10 may start.
    changed_.wait(lock, [this] { return stopping_ || next_ >= ranges() || next_ < taken_ + window_; });
    if (stopping_ || next_ >= ranges()) return;
    const std::size_t index = next_++;
    lock.unlock();
    RangeFindings findings = SearchRange(fd_, bounds_[index], bounds_[index + 1], pattern_);
    lock.lock();
    done_[index] = std::move(findings);
    changed_.notify_all();
  }
}

RangeFindings RangePool::Take(std::size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_[index].has_value(); });
  RangeFindings findings = std::move(*done_[index]);
  done_[index].reset();
  taken_ = index + 1;
  changed_.notify_all();
  return findings;
}

}  // namespace diskcat
