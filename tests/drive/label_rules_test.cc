/*
 * Checks what CheckLabel makes of a typed volume label. It returns either the label to use,
 * capitalised and without trailing spaces, or a LabelProblem, and each test first asserts which of
 * the two came back. One table holds answers that are accepted, the other answers that are
 * refused.
 */
#include "drive/fat/label_rules.h"

#include <gtest/gtest.h>

namespace diskcat::fat {
namespace {

TEST(CheckLabelTest, AcceptsAndCapitalises) {
  const struct {
    const char* answer;
    const char* label;
  } cases[] = {
      {"mydisk", "MYDISK"},         {"My Disk", "MY DISK"},     {"ABCDEFGHIJK", "ABCDEFGHIJK"},
      {"disk 1   ", "DISK 1"},      {"   ", ""},                {"", ""},
      {"a-b_c!#$%&", "A-B_C!#$%&"}, {"\x82t\xE9", "\x90T\xE9"},  {"abcdefghijk   ", "ABCDEFGHIJK"},
  };
  for (const auto& c : cases) {
    const auto checked = CheckLabel(c.answer);
    ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << c.answer;
    EXPECT_EQ(std::get<std::string>(checked), c.label) << c.answer;
  }
}

TEST(CheckLabelTest, RefusesForbiddenCharactersAndLength) {
  const struct {
    // A std::string, not a pointer, so that the case with a NUL inside keeps all three characters.
    std::string answer;
    LabelProblem problem;
  } cases[] = {
      {"ABCDEFGHIJKL", LabelProblem::kTooLong},     {"A.B", LabelProblem::kInvalidCharacters},
      {"A*", LabelProblem::kInvalidCharacters},    {"WHAT?", LabelProblem::kInvalidCharacters},
      {"A,B", LabelProblem::kInvalidCharacters},   {"A;B", LabelProblem::kInvalidCharacters},
      {"A:B", LabelProblem::kInvalidCharacters},   {"A/B", LabelProblem::kInvalidCharacters},
      {"A\\B", LabelProblem::kInvalidCharacters},  {"A|B", LabelProblem::kInvalidCharacters},
      {"A+B", LabelProblem::kInvalidCharacters},   {"A=B", LabelProblem::kInvalidCharacters},
      {"A<B>", LabelProblem::kInvalidCharacters},  {"[AB]", LabelProblem::kInvalidCharacters},
      {"A\"B", LabelProblem::kInvalidCharacters},  {"A\tB", LabelProblem::kInvalidCharacters},
      {"A\x1B", LabelProblem::kInvalidCharacters}, {std::string("A\0B", 3), LabelProblem::kInvalidCharacters},
      {"A\x7F", LabelProblem::kInvalidCharacters},
  };
  for (const auto& c : cases) {
    const auto checked = CheckLabel(c.answer);
    // Has to stop the test, as std::get throws when the other alternative is held.
    ASSERT_TRUE(std::holds_alternative<LabelProblem>(checked)) << c.answer;
    EXPECT_EQ(std::get<LabelProblem>(checked), c.problem) << c.answer;
  }
}

}  // namespace
}  // namespace diskcat::fat
