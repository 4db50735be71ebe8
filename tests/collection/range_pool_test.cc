#include "catalogue/range_pool.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace diskcat {
namespace {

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
