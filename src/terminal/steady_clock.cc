#include "terminal/steady_clock.h"

namespace diskcat {

Clock::Duration SteadyClock::Now() { return std::chrono::steady_clock::now().time_since_epoch(); }

}  // namespace diskcat
