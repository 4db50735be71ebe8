/*
 * Checks a typed label and gives back either the bytes to store or the one problem to report,
 * never both.
 */
#include "cmd/label_rules.h"

#include <cstring>

#include "services/ascii.h"

namespace diskcat::cmd {
namespace {

// strchr would find the terminating NUL, which is a control character anyway.
bool IsForbidden(unsigned char c) {
  return c < 32 || c == 127 || std::strchr("*?.,;:/\\|+=<>[]\"", c) != nullptr;
}

}  // namespace

std::variant<std::string, LabelProblem> CheckLabel(std::string_view answer) {
  std::string label(answer);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  for (char& c : label) {
    if (IsForbidden(static_cast<unsigned char>(c))) return LabelProblem::kInvalidCharacters;
    c = AsciiUpper(c);
  }
  // Measured after trailing blanks are gone, so eleven letters and three blanks pass; a long label
  // holding "*" has already been refused for its characters.
  if (label.size() > kMaxLabelLength) return LabelProblem::kTooLong;
  return label;
}

const char* LabelProblemMessage(LabelProblem problem) {
  return problem == LabelProblem::kTooLong ? "Label too long" : "Invalid characters in volume label";
}

}  // namespace diskcat::cmd
