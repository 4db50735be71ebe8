#pragma once
// The run's real clock.

#include "console/platform.h"

namespace diskcat {

class SteadyClock : public Clock {
 public:
  Duration Now() override;
};

}  // namespace diskcat
