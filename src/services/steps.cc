#include "services/steps.h"

#include <map>
#include <stdexcept>
#include <string>

namespace diskcat {
namespace {

struct Program {
  std::vector<const Step*> steps;
  std::map<std::string_view, std::size_t> labels;
};

Program Assemble(const std::vector<Step>& listing) {
  Program program;
  for (const Step& step : listing) {
    if (step.action) {
      program.steps.push_back(&step);
    } else {
      program.labels[step.label] = program.steps.size();
    }
  }
  return program;
}

std::size_t Target(const Program& program, std::string_view label) {
  auto it = program.labels.find(label);
  if (it == program.labels.end()) throw std::logic_error("no step labelled " + std::string(label));
  return it->second;
}

}  // namespace

Step Label(std::string_view name) { return Step{name, nullptr}; }

Step Do(std::function<void()> action) {
  return Step{{}, [action = std::move(action)] {
                action();
                return Next();
              }};
}

Step Go(std::function<Flow()> action) { return Step{{}, std::move(action)}; }

Step If(std::function<bool()> test, Flow then) {
  return Step{{}, [test = std::move(test), then] { return test() ? then : Next(); }};
}

Step Jump(std::string_view label) {
  return Step{{}, [label] { return GoTo(label); }};
}

Step Leave() {
  return Step{{}, [] { return Return(); }};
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
      trap.Take(failure, StepLocation{routine_id, static_cast<int>(at + 1)});
      if (step.return_after_failure || policy == FailurePolicy::kReturnAfterTrap) return;
      flow = Next();
    }
    switch (flow.kind) {
      case Flow::kNext: ++at; break;
      case Flow::kGoto: at = Target(program, flow.label); break;
      case Flow::kRepeat: break;
      case Flow::kReturn: return;
    }
  }
}

}  // namespace diskcat
