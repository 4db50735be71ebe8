/*
 * Builds the step that turns a key press into a jump to a label, or repeats when no answer has
 * that key.
 */
#include "dialogue/answer_step.h"

#include <algorithm>
#include <string>

#include "text/ascii.h"

namespace diskcat::dialogue {

using runtime::Go;
using runtime::GoTo;
using runtime::Repeat;
using runtime::Step;

Step AnswerStep(runtime::Console& console, std::vector<Answer> answers) {
  std::vector<std::string_view> targets;
  // The targets are gathered before answers is moved into the step; both hold views, so the label
  // texts must outlive it.
  for (const Answer& answer : answers) targets.push_back(answer.target);
  return Go(std::move(targets), [&console, answers = std::move(answers)] {
    const std::string key = text::Capitalised(console.ReadKey());
    const auto chosen = std::find_if(answers.begin(), answers.end(),
                                     [&key](const Answer& answer) { return answer.key == key; });
    return chosen == answers.end() ? Repeat() : GoTo(chosen->target);
  });
}

}  // namespace diskcat::dialogue
