#pragma once
// What a typed volume label may hold.

#include <string>
#include <string_view>
#include <variant>

namespace diskcat::cmd {

enum class LabelProblem { kInvalidCharacters, kTooLong };

// The label as it is to be written: letters a-z in capitals, trailing blanks removed (an answer of
// blanks only is an empty label). Or the problem to report.
std::variant<std::string, LabelProblem> CheckLabel(std::string_view answer);

const char* LabelProblemMessage(LabelProblem problem);

inline constexpr std::size_t kMaxLabelLength = 11;

}  // namespace diskcat::cmd
