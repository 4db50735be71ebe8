/*
 * Checks a typed volume label and capitalises it byte by byte. CheckLabel trims blanks, then tests
 * and converts each byte in one pass, and measures the length last, so a label that is both too
 * long and holds a forbidden byte is reported for the byte.
 */
#include "drive/fat/label_rules.h"

#include <cstring>

#include "text/ascii.h"

namespace diskcat::fat {
namespace {

// strchr would find the terminating NUL, which is a control character anyway.
bool IsForbidden(unsigned char c) {
  // Being unsigned, accented bytes such as 81h do not count as below 32.
  return c < 32 || c == 127 || std::strchr("*?.,;:/\\|+=<>[]\"", c) != nullptr;
}

struct Capital {
  unsigned char small;
  unsigned char capital;
};

// Code page 437's small accented letters, 81h to A4h, and their capitals.
constexpr Capital kAccentedCapitals[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x85, 'A'},  {0x86, 0x8F}, {0x87, 0x80},
    {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},  {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'},  {0x91, 0x92},
    {0x93, 'O'},  {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'},  {0x97, 'U'},  {0x98, 'Y'},  {0xA0, 'A'},
    {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'},  {0xA4, 0xA5},
};

}  // namespace

char LabelCapital(char c) {
  for (const Capital& pair : kAccentedCapitals) {
    // Where char is signed, 81h would compare as -127 and match no pair without the cast.
    if (static_cast<unsigned char>(c) == pair.small) return static_cast<char>(pair.capital);
  }
  return text::AsciiUpper(c);
}

std::variant<std::string, LabelProblem> CheckLabel(std::string_view answer) {
  std::string label(answer);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  for (char& c : label) {
    if (IsForbidden(static_cast<unsigned char>(c))) return LabelProblem::kInvalidCharacters;
    c = LabelCapital(c);
  }
  // Trailing blanks are already gone, so eleven letters and three blanks pass.
  if (label.size() > kMaxLabelLength) return LabelProblem::kTooLong;
  return label;
}

const char* LabelProblemMessage(LabelProblem problem) {
  return problem == LabelProblem::kTooLong ? "Label too long" : "Invalid characters in volume label";
}

}  // namespace diskcat::fat
