#pragma once
// The one way a dialog waits for its answer.

#include <string_view>
#include <vector>

#include "runtime/console.h"
#include "runtime/steps.h"

namespace diskcat::dialogue {

// A key the dialog listens for, as a capital, and the label its answer starts at.
struct Answer {
  std::string_view key;
  std::string_view target;
};

// One step: reads a key, takes a to z as capitals and goes to the target of that key. Any other
// key is read over and nothing is shown.
runtime::Step AnswerStep(runtime::Console& console, std::vector<Answer> answers);

}  // namespace diskcat::dialogue
