#include "catalogue/range_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <vector>

using namespace diskcat::catalogue;

namespace diskcat {
namespace {

// Ranges [k, k+1) of an imagined file: each range's findings are its start.
std::vector<std::uint64_t> Bounds(std::uint64_t ranges) {
  std::vector<std::uint64_t> bounds;
  for (std::uint64_t k = 0; k <= ranges; ++k) bounds.push_back(k);
  return bounds;
}

// Holds the reader of range 0 until released, while the other threads read ahead.
class FirstRangeGate {
 public:
  std::uint64_t Read(std::uint64_t start) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++started_;
    changed_.notify_all();
    if (start == 0) changed_.wait(lock, [&] { return open_; });
    if (start != 0) ++finished_ahead_;
    changed_.notify_all();
    return start;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `count` ranges have been started and every one but range 0 has been read.
  void WaitForStarted(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return started_ >= count && finished_ahead_ + 1 == started_; });
  }
  std::size_t started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t started_ = 0, finished_ahead_ = 0;
  bool open_ = false;
};

TEST(RangePool, FindingsAreHandedOverInFileOrderWhateverOrderTheThreadsFinishIn) {
  FirstRangeGate gate;
  const unsigned threads = 4;
  RangePool<std::uint64_t> pool(
      Bounds(50), [&](std::uint64_t start, std::uint64_t) { return gate.Read(start); },
      [](const std::uint64_t&) { return std::size_t{0}; }, threads);
  // Light findings: the threads read a window of twice their number ahead, never more.
  gate.WaitForStarted(2 * threads);
  EXPECT_EQ(2 * threads, gate.started());
  gate.Open();
  for (std::uint64_t k = 0; k < pool.ranges(); ++k) EXPECT_EQ(k, pool.Take(k));
}

TEST(RangePool, HeavyFindingsStopTheReadingAheadButNeverTheNextRange) {
  FirstRangeGate gate;
  const unsigned threads = 4;
  RangePool<std::uint64_t> pool(
      Bounds(20), [&](std::uint64_t start, std::uint64_t) { return gate.Read(start); },
      [](const std::uint64_t&) { return std::size_t{64} << 20; }, threads);
  // Once one range's findings are over the budget, no thread starts another: at most the
  // threads' first ranges were started.
  gate.WaitForStarted(2);
  EXPECT_LE(gate.started(), threads);
  gate.Open();
  // Each range taken lets the one after it be read, so all come, in order.
  for (std::uint64_t k = 0; k < pool.ranges(); ++k) EXPECT_EQ(k, pool.Take(k));
}

TEST(RangePool, LeavingEarlyStopsTheThreads) {
  std::atomic<int> reads{0};
  {
    RangePool<std::uint64_t> pool(
        Bounds(1000), [&](std::uint64_t start, std::uint64_t) { ++reads; return start; },
        [](const std::uint64_t&) { return std::size_t{0}; }, 3);
    EXPECT_EQ(0u, pool.Take(0));
  }
  EXPECT_LT(reads.load(), 1000);
}

TEST(RangeBounds, RangesEndAtLineStartsAndCoverTheFile) {
  FILE* file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  const std::string text = "[ONE]\r\nLINE A\r\nLINE B\r\n[TWO]\r\nLINE C\r\n";
  ASSERT_EQ(text.size(), std::fwrite(text.data(), 1, text.size(), file));
  std::fflush(file);
  const std::vector<std::uint64_t> bounds = RangeBounds(fileno(file), text.size(), 10);
  std::fclose(file);
  ASSERT_GE(bounds.size(), 2u);
  EXPECT_EQ(0u, bounds.front());
  EXPECT_EQ(text.size(), bounds.back());
  for (std::size_t k = 1; k + 1 < bounds.size(); ++k) {
    EXPECT_EQ('\n', text[bounds[k] - 1]) << "range " << k << " starts inside a line";
    EXPECT_LT(bounds[k - 1], bounds[k]);
  }
}

// Ranges of ten bytes each; the range starting at `failing_start` throws `Failure`.
template <typename Failure>
RangePool<std::string> PoolFailingAt(std::uint64_t failing_start, unsigned threads) {
  return RangePool<std::string>(
      {0, 10, 20, 30, 40},
      [failing_start](std::uint64_t start, std::uint64_t end) {
        if (start == failing_start) throw Failure();
        return std::to_string(start) + "-" + std::to_string(end);
      },
      [](const std::string& findings) { return findings.size(); }, threads);
}

TEST(RangePool, AReaderFailureOnAThreadIsThrownByTheTakeOfItsRange) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    RangePool<std::string> pool = PoolFailingAt<std::bad_alloc>(20, threads);
    EXPECT_EQ("0-10", pool.Take(0));
    EXPECT_EQ("10-20", pool.Take(1));
    EXPECT_THROW(pool.Take(2), std::bad_alloc);
  }
}

TEST(RangePool, APoolLeftAfterAFailureStopsItsThreads) {
  RangePool<std::string> pool = PoolFailingAt<std::bad_array_new_length>(0, 3);
  EXPECT_THROW(pool.Take(0), std::bad_array_new_length);
  // The destructor joins the threads that are still reading or waiting.
}

}  // namespace
}  // namespace diskcat
