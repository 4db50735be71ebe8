#include "dialogue/answer_step.h"

#include <algorithm>
#include <string>

#include "text/ascii.h"

namespace diskcat {

Step AnswerStep(Console& console, std::vector<Answer> answers) {
  std::vector<std::string_view> targets;
  for (const Answer& answer : answers) targets.push_back(answer.target);
  return Go(std::move(targets), [&console, answers = std::move(answers)] {
    const std::string key = Capitalised(console.ReadKey());
    const auto chosen = std::find_if(answers.begin(), answers.end(),
                                     [&key](const Answer& answer) { return answer.key == key; });
    return chosen == answers.end() ? Repeat() : GoTo(chosen->target);
  });
}

}  // namespace diskcat
