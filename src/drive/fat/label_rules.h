#pragma once
// What a typed volume label may hold.

#include <string>
#include <string_view>
#include <variant>

namespace diskcat::fat {

enum class LabelProblem { kInvalidCharacters, kTooLong };

// The label as it is to be written: letters in capitals (see LabelCapital), trailing blanks
// removed (an answer of blanks only is an empty label). Or the problem to report.
std::variant<std::string, LabelProblem> CheckLabel(std::string_view answer);

const char* LabelProblemMessage(LabelProblem problem);

// The capital of a code page 437 letter, as DOS capitalises a volume label: a to z as in ASCII;
// an accented letter to its accented capital where the code page has one (é to É, ä to Ä, ü to
// Ü, ñ to Ñ), else to the plain capital (â to A, è to E). Every other byte stays as it is.
char LabelCapital(char c);

inline constexpr std::size_t kMaxLabelLength = 11;

}  // namespace diskcat::fat
