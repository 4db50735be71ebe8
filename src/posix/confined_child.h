#pragma once
// Work that must not be able to take its caller down (a library decoding hostile bytes) runs in a
// forked child: with no descriptors but the ones it is given, bounded memory, CPU time and file
// size, and a wall-clock limit after which the parent kills it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

namespace diskcat::posix {

struct ChildLimits {
  // RLIMIT_AS, on top of what the child has mapped from its parent at the start (a parent with
  // many threads has much address space reserved); not applied under AddressSanitizer.
  std::uint64_t address_space_bytes = 256ull << 20;
  std::uint64_t file_bytes = 128ull << 20;           // RLIMIT_FSIZE: the largest file it may write
  unsigned cpu_seconds = 10;                         // RLIMIT_CPU
  std::chrono::milliseconds wall_time{20000};        // then SIGKILL
};

enum class ChildOutcome {
  kSucceeded,   // body returned 0
  kFailed,      // body returned another value or threw
  kKilled,      // a signal ended it (a crash, a limit reached)
  kTimedOut,    // it outlived the wall-clock limit and was killed
  kNotStarted,  // the system refused the process or its handle
};

// Runs `body` in a forked child and waits for it. The child keeps the descriptors in `keep` (their
// numbers unchanged) and standard input, output and error open on /dev/null, and nothing else;
// its signal dispositions are the defaults, and it dies with the parent.
ChildOutcome RunConfined(const ChildLimits& limits, std::span<const int> keep, const std::function<int()>& body);

}  // namespace diskcat::posix
