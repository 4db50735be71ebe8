#pragma once
// Searches the ranges of one file on several threads and hands their findings over in file order.
// A thread takes the next range as soon as it is free, up to a window ahead of the range being
// taken over, so the findings held at any time stay bounded.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "find/dos_wildcard.h"
#include "find/range_findings.h"

namespace diskcat {

class RangePool {
 public:
  // `bounds` are the starts of the ranges and the end of the last one.
  RangePool(int fd, std::vector<std::uint64_t> bounds, const DosWildcard& pattern, unsigned threads);
  // Stops the threads, also when the caller leaves early.
  ~RangePool();
  RangePool(const RangePool&) = delete;
  RangePool& operator=(const RangePool&) = delete;

  std::size_t ranges() const { return bounds_.size() - 1; }
  // The findings of range `index`, waiting for them; ranges are taken in order, each once.
  RangeFindings Take(std::size_t index);

 private:
  void Work();

  int fd_;
  std::vector<std::uint64_t> bounds_;
  const DosWildcard& pattern_;
  std::size_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<RangeFindings>> done_;
  std::size_t next_ = 0, taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace diskcat
