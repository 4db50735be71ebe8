/*
 * Flattens a nested listing into one row of steps with a table of label positions, then runs it
 * with an index that each step's Flow moves. Groups are spliced in place, so a label inside a
 * group can be reached from the whole routine. A SystemError from a step goes to the trap, after
 * which the run either resumes at the next step or ends.
 */
#include "services/steps.h"

#include <map>
#include <stdexcept>
#include <string>

namespace diskcat {
namespace {

struct Program {
  // These point into the caller's listing, which must stay alive and unchanged while the program
  // runs.
  std::vector<const Step*> steps;
  std::map<std::string_view, std::size_t> labels;
};

void Assemble(const std::vector<Step>& listing, Program& program) {
  for (const Step& step : listing) {
    if (step.action) {
      program.steps.push_back(&step);
    } else if (!step.group.empty()) {
      Assemble(step.group, program);
    } else {
      // A label takes no slot of its own: in action, label, action it maps to index 1. At the end
      // of a listing it maps to the step count, so jumping there ends the run. A repeated name
      // keeps its last position.
      program.labels[step.label] = program.steps.size();
    }
  }
}

Program Assemble(const std::vector<Step>& listing) {
  Program program;
  Assemble(listing, program);
  return program;
}

std::size_t Target(const Program& program, std::string_view label) {
  auto it = program.labels.find(label);
  if (it == program.labels.end()) throw std::logic_error("no step labelled " + std::string(label));
  return it->second;
}

Step Statement(std::function<Flow()> action) {
  Step step;
  step.action = std::move(action);
  return step;
}

}  // namespace

Step Label(std::string_view name) {
  Step label;
  label.label = name;
  return label;
}

Step Do(std::function<void()> action) {
  return Statement([action = std::move(action)] {
    action();
    return Next();
  });
}

Step Go(std::function<Flow()> action) { return Statement(std::move(action)); }

Step If(std::function<bool()> test, Flow then) {
  return Statement([test = std::move(test), then] { return test() ? then : Next(); });
}

Step Group(std::vector<Step> steps) {
  Step group;
  group.group = std::move(steps);
  return group;
}

Step Jump(std::string_view label) {
  // Only a view is captured, so the label's characters must outlive the step, as a string
  // literal's do.
  return Statement([label] { return GoTo(label); });
}

Step Leave() {
  return Statement([] { return Return(); });
}

Step EndsOnFailure(Step step) {
  step.return_after_failure = true;
  return step;
}

void RunSteps(Trap& trap, int routine_id, const std::vector<Step>& listing, FailurePolicy policy) {
  const Program program = Assemble(listing);
  std::size_t at = 0;
  while (at < program.steps.size()) {
    const Step& step = *program.steps[at];
    Flow flow;
    try {
      flow = step.action();
    } catch (const SystemError& failure) {
      // Step numbers start at 1 and count actions only, not labels.
      trap.Take(failure, StepLocation{routine_id, static_cast<int>(at + 1)});
      if (step.return_after_failure || policy == FailurePolicy::kReturnAfterTrap) return;
      flow = Next();
    }
    switch (flow.kind) {
      case Flow::kNext: ++at; break;
      // Looked up outside the try, so the logic_error for an unknown label reaches the caller
      // instead of the trap.
      case Flow::kGoto: at = Target(program, flow.label); break;
      case Flow::kRepeat: break;
      case Flow::kReturn: return;
    }
  }
}

}  // namespace diskcat
