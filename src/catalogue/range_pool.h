#pragma once
// Reads the ranges of one catalogue file on several threads and hands over what each range held
// in file order. A thread takes the next range as soon as it is free, up to a window ahead of the
// range being handed over and while what waits to be handed over stays within a budget of bytes,
// so the memory held at any time stays bounded, also when nearly every line is a hit. Whatever a
// reader throws on a thread is thrown again by Take on the caller's, for the range it belongs to.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace diskcat::catalogue {

// The starts of the ranges of the regular file `fd` of `size` bytes, whole lines of about
// `range_bytes` each, and the end of the last one. Throws posix::Failure when a read fails.
std::vector<std::uint64_t> RangeBounds(int fd, std::uint64_t size, std::uint64_t range_bytes);

// How many threads are worth starting for a file of `size` bytes.
unsigned ThreadsForRanges(std::uint64_t size, std::uint64_t range_bytes);

template <typename Findings>
class RangePool {
 public:
  using Reader = std::function<Findings(std::uint64_t start, std::uint64_t end)>;
  // The bytes that one range's findings take.
  using Weigher = std::function<std::size_t(const Findings&)>;

  // `bounds` are the starts of the ranges and the end of the last one; `read` runs on the threads.
  RangePool(std::vector<std::uint64_t> bounds, Reader read, Weigher weigh, unsigned threads)
      : bounds_(std::move(bounds)), read_(std::move(read)), weigh_(std::move(weigh)), window_(2 * threads),
        done_(ranges()), failures_(ranges()), weights_(ranges()) {
    for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { Work(); });
  }
  // Stops the threads, also when the caller leaves early.
  ~RangePool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  RangePool(const RangePool&) = delete;
  RangePool& operator=(const RangePool&) = delete;

  std::size_t ranges() const { return bounds_.size() - 1; }

  // What range `index` held, waiting for it; ranges are taken in order, each once.
  Findings Take(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return done_[index].has_value() || failures_[index] != nullptr; });
    if (failures_[index] != nullptr) std::rethrow_exception(failures_[index]);
    Findings findings = std::move(*done_[index]);
    done_[index].reset();
    held_ -= weights_[index];
    taken_ = index + 1;
    changed_.notify_all();
    return findings;
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // The range to be handed over next is always read, so the budget never stops the pool.
      changed_.wait(lock, [this] {
        return stopping_ || next_ >= ranges() || next_ == taken_ || (next_ < taken_ + window_ && held_ < kBudget);
      });
      if (stopping_ || next_ >= ranges()) return;
      const std::size_t index = next_++;
      lock.unlock();
      std::optional<Findings> findings;
      std::size_t weight = 0;
      std::exception_ptr failure;
      try {
        findings = read_(bounds_[index], bounds_[index + 1]);
        weight = weigh_(*findings);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure != nullptr) {
        failures_[index] = failure;
      } else {
        done_[index] = std::move(findings);
        weights_[index] = weight;
        held_ += weight;
      }
      changed_.notify_all();
    }
  }

  static constexpr std::size_t kBudget = 16 << 20;

  std::vector<std::uint64_t> bounds_;
  Reader read_;
  Weigher weigh_;
  std::size_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<Findings>> done_;
  std::vector<std::exception_ptr> failures_;
  std::vector<std::size_t> weights_;
  std::size_t next_ = 0, taken_ = 0, held_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace diskcat::catalogue
