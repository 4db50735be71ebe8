#pragma once
// The run's real clock.

#include "console/platform.h"

namespace diskcat::terminal {

class SteadyClock : public console::Clock {
 public:
  Duration Now() override;
};

}  // namespace diskcat::terminal
