#pragma once
// Routines written as numbered steps. A step is one statement; it says where execution goes next.
// The runner catches the system's error in a step, hands it to the trap and resumes at the step
// that follows in written order (for a failing test, that is the body of the test), inside the same
// routine invocation. Labels name go-to targets.
//
// A table of steps is assembled before its first step runs: every label a step can go to must be
// in the table, and no label may stand twice. A faulty table is a programming error (logic_error)
// that shows on the routine's first run, not on the day the faulty branch is taken.

#include <cstddef>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "runtime/trap.h"

namespace diskcat::runtime {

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
  std::vector<std::string_view> targets;  // every label the action may go to
  bool return_after_failure = false;      // the routine ends once the trap has run for this step
  std::vector<Step> group;                // steps that stand here in the listing, one by one
};

// A go-to target: the next step in the list carries the label.
Step Label(std::string_view name);
// A statement; execution goes on with the next step.
Step Do(std::function<void()> action);
// A statement that decides where execution goes: on, again, or out of the routine.
Step Go(std::function<Flow()> action);
// The same, going to one of `targets` as well.
Step Go(std::vector<std::string_view> targets, std::function<Flow()> action);
// A test with its branch: `then` when the test holds, else the next step.
Step If(std::function<bool()> test, Flow then);
// Steps shared by several routines, standing in the listing as if written out in place.
Step Group(std::vector<Step> steps);
// An unconditional go-to, and the end of the routine.
Step Jump(std::string_view label);
Step Leave();
// A step, or every step of a group, after whose failure the routine does not go on: resuming
// would only fail again.
Step EndsOnFailure(Step step);

// A listing assembled into the order its steps run in, with its labels checked.
class StepTable {
 public:
  // Throws logic_error for a target that names no label and for a label that stands twice.
  explicit StepTable(const std::vector<Step>& listing);

  // Runs the steps from the first until one returns or the last is done.
  void Run(Trap& trap, int routine_id) const;

 private:
  void Add(const std::vector<Step>& listing);
  void CheckTargets() const;
  std::size_t Target(const Step& step, std::string_view label) const;

  std::vector<const Step*> steps_;
  std::map<std::string_view, std::size_t> labels_;
};

// Assembles `steps` and runs them.
void RunSteps(Trap& trap, int routine_id, const std::vector<Step>& steps);

}  // namespace diskcat::runtime
