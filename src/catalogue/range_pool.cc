/*
 * Cuts a file into ranges of whole lines and sizes the thread count for reading them.
 */
#include "catalogue/range_pool.h"

#include <algorithm>

#include "catalogue/line_stream.h"

namespace diskcat::catalogue {
namespace {

constexpr unsigned kMostThreads = 8;

}  // namespace

std::vector<std::uint64_t> RangeBounds(int fd, std::uint64_t size, std::uint64_t range_bytes) {
  std::vector<std::uint64_t> bounds{0};
  while (bounds.back() < size) {
    const std::uint64_t cut = bounds.back() + range_bytes;
    bounds.push_back(cut >= size ? size : SafeLineStart(fd, cut, size));
  }
  return bounds;
}

unsigned ThreadsForRanges(std::uint64_t size, std::uint64_t range_bytes) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  // The 1 added gives a file smaller than one range its thread; 250 bytes in ranges of 100 ask for
  // 3. range_bytes must not be 0.
  return static_cast<unsigned>(std::min<std::uint64_t>({processors, kMostThreads, size / range_bytes + 1}));
}

}  // namespace diskcat::catalogue
