#include "runtime/trap.h"

namespace diskcat::runtime {

void Trap::Take(const dos::SystemError& failure, StepLocation where) {
  if (!routine_ || active_) throw FatalError{failure, where};
  active_ = true;
  ++times_taken_;
  failure_ = failure;
  try {
    routine_();
  } catch (const dos::SystemError& failure_in_trap) {
    // Not trappable either, also when the routine does not run its own steps.
    active_ = false;
    throw FatalError{failure_in_trap, where};
  } catch (...) {
    active_ = false;
    throw;
  }
  active_ = false;
}

}  // namespace diskcat::runtime
