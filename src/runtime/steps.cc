/*
 * Builds routines from small steps and drives them by index. The factory functions wrap callables
 * into actions that return a Flow; StepTable flattens nested groups into one array of step
 * pointers, maps labels to positions in it, and Run follows the Flow of each step it executes. The
 * table points into the listing it was built from, so that listing must stay alive and unchanged
 * while the table is used. Labels and targets are views as well, so their text must last as long.
 */
#include "runtime/steps.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace diskcat::runtime {
namespace {

Step Statement(std::function<Flow()> action, std::vector<std::string_view> targets = {}) {
  Step step;
  step.action = std::move(action);
  step.targets = std::move(targets);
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

Step Go(std::vector<std::string_view> targets, std::function<Flow()> action) {
  return Statement(std::move(action), std::move(targets));
}

Step If(std::function<bool()> test, Flow then) {
  std::vector<std::string_view> targets;
  // A go-to has to be declared, or Target refuses it when the test holds; the other kinds of Flow
  // carry no label to check.
  if (then.kind == Flow::kGoto) targets.push_back(then.label);
  return Statement([test = std::move(test), then] { return test() ? then : Next(); },
                   std::move(targets));
}

Step Group(std::vector<Step> steps) {
  Step group;
  group.group = std::move(steps);
  return group;
}

Step Jump(std::string_view label) {
  return Statement([label] { return GoTo(label); }, {label});
}

Step Leave() {
  return Statement([] { return Return(); });
}

Step EndsOnFailure(Step step) {
  step.return_after_failure = true;
  // Add takes a group apart and keeps only its members, so the flag must be set on each of them,
  // at any depth.
  for (Step& member : step.group) member = EndsOnFailure(std::move(member));
  return step;
}

StepTable::StepTable(const std::vector<Step>& listing) {
  Add(listing);
  CheckTargets();
}

// A label takes no place of its own: it maps to the index of the step after it. With two steps
// before a closing label, that label maps to 2, the table's size, and going there ends Run.
void StepTable::Add(const std::vector<Step>& listing) {
  for (const Step& step : listing) {
    if (step.action) {
      steps_.push_back(&step);
    } else if (!step.group.empty()) {
      Add(step.group);
    } else if (!labels_.emplace(step.label, steps_.size()).second) {
      throw std::logic_error("label " + std::string(step.label) + " stands twice");
    }
  }
}

void StepTable::CheckTargets() const {
  for (const Step* step : steps_) {
    for (std::string_view target : step->targets) {
      if (!labels_.contains(target)) throw std::logic_error("no step labelled " + std::string(target));
    }
  }
}

std::size_t StepTable::Target(const Step& step, std::string_view label) const {
  // Only declared targets were checked against the labels; any other is a fault of the step.
  if (std::find(step.targets.begin(), step.targets.end(), label) == step.targets.end()) {
    throw std::logic_error("a step goes to " + std::string(label) + " without declaring it");
  }
  return labels_.at(label);
}

void StepTable::Run(Trap& trap, int routine_id) const {
  std::size_t at = 0;
  while (at < steps_.size()) {
    const Step& step = *steps_[at];
    Flow flow;
    try {
      flow = step.action();
    } catch (const dos::SystemError& failure) {
      // Steps are numbered from 1 in the location. A FatalError thrown by Take is not caught here
      // and ends the routine.
      trap.Take(failure, StepLocation{routine_id, static_cast<int>(at + 1)});
      if (step.return_after_failure) return;
      flow = Next();
    }
    switch (flow.kind) {
      case Flow::kNext: ++at; break;
      case Flow::kGoto: at = Target(step, flow.label); break;
      case Flow::kRepeat: break;
      case Flow::kReturn: return;
    }
  }
}

void RunSteps(Trap& trap, int routine_id, const std::vector<Step>& steps) {
  StepTable(steps).Run(trap, routine_id);
}

}  // namespace diskcat::runtime
