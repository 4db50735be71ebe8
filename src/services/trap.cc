/*
 * Turns failures into routine calls or FatalError.
 */
#include "services/trap.h"

namespace diskcat {

void Trap::Take(const SystemError& failure, StepLocation where) {
  if (!routine_ || active_) throw FatalError{failure, where};
  active_ = true;
  ++times_taken_;
  try {
    routine_();
  } catch (...) {
    // Left set, it would make the next failure fatal.
    active_ = false;
    throw;
  }
  active_ = false;
}

}  // namespace diskcat
