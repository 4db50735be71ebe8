/*
 * Reads a monotonic clock, so setting the system time never moves deadlines.
 */
#include "terminal/steady_clock.h"

namespace diskcat::terminal {

console::Clock::Duration SteadyClock::Now() { return std::chrono::steady_clock::now().time_since_epoch(); }

}  // namespace diskcat::terminal
