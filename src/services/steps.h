#pragma once
// Routines written as numbered steps. A step is one statement; it says where execution goes next.
// The runner catches the system's error in a step, hands it to the trap and resumes at the step
// that follows in written order (for a failing test, that is the body of the test), inside the same
// routine invocation. Labels name go-to targets.

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "services/trap.h"

namespace diskcat {

struct Flow {
  enum Kind { kNext, kGoto, kRepeat, kReturn };
  Kind kind = kNext;
  std::string_view label;
};

inline Flow Next() { return {Flow::kNext, {}}; }
inline Flow GoTo(std::string_view label) { return {Flow::kGoto, label}; }
inline Flow Repeat() { return {Flow::kRepeat, {}}; }
inline Flow Return() { return {Flow::kReturn, {}}; }

struct Step {
  std::string_view label;  // a label marker has a name and no action
  std::function<Flow()> action;
  bool return_after_failure = false;  // the routine ends once the trap has run for this step
  std::vector<Step> group;            // steps that stand here in the listing, one by one
};

// A go-to target: the next step in the list carries the label.
Step Label(std::string_view name);
// A statement; execution goes on with the next step.
Step Do(std::function<void()> action);
// A statement that decides where execution goes.
Step Go(std::function<Flow()> action);
// A test with its branch: `then` when the test holds, else the next step.
Step If(std::function<bool()> test, Flow then);
// Steps shared by several routines, standing in the listing as if written out in place.
Step Group(std::vector<Step> steps);
// An unconditional go-to, and the end of the routine.
Step Jump(std::string_view label);
Step Leave();
// A step after whose failure the routine does not go on: resuming would only fail again.
Step EndsOnFailure(Step step);

enum class FailurePolicy {
  kResumeNext,       // the trap resumes at the next step
  kReturnAfterTrap,  // any failure ends the routine once the trap has run
};

// Runs `steps` from the first until one returns or the last is done.
void RunSteps(Trap& trap, int routine_id, const std::vector<Step>& steps,
              FailurePolicy policy = FailurePolicy::kResumeNext);

}  // namespace diskcat
