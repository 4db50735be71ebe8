#pragma once
// The one error trap. A failing step hands its SystemError to the trap, which runs the trap routine
// and lets the routine resume at the next step. A failure before the trap is installed, or while
// the trap routine itself runs, cannot be taken: it becomes a FatalError that ends the program.

#include <functional>
#include <optional>

#include "dos/system_error.h"

namespace diskcat::runtime {

// Where a failure happened: the routine and its step, printed as the fatal report's address.
struct StepLocation {
  int routine = 0;
  int step = 0;
};

struct FatalError {
  dos::SystemError error;
  StepLocation where;
};

// Thrown by EndProgram: unwinds every routine up to the process entry, which ends the process.
struct ProgramEnded {};

class Trap {
 public:
  // From now on failures run `routine`. Installed once; never removed.
  void Install(std::function<void()> routine) { routine_ = std::move(routine); }

  // Runs the trap routine for `failure`; throws FatalError when the failure cannot be taken.
  void Take(const dos::SystemError& failure, StepLocation where);
  // How many failures the trap routine has taken so far.
  int TimesTaken() const { return times_taken_; }
  // The failure the trap routine runs for (the latest taken, once it has resumed).
  const std::optional<dos::SystemError>& Failure() const { return failure_; }

 private:
  std::function<void()> routine_;
  std::optional<dos::SystemError> failure_;
  bool active_ = false;
  int times_taken_ = 0;
};

}  // namespace diskcat::runtime
