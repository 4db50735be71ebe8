/*
 * Small parsing steps that consume a line from its front, so callers chain them on one shrinking
 * view. A step that returns false leaves the view as it was.
 */
#include "catalogue/listing_numbers.h"

#include <cstring>

namespace diskcat::catalogue {
namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TakeGroupedNumber(std::string_view& text, std::uint64_t* value) {
  std::size_t length = 0;
  std::uint64_t number = 0;
  int digits_in_group = 0;
  bool grouped = false;
  for (; length < text.size(); ++length) {
    const char c = text[length];
    if (IsDecimalDigit(c)) {
      // Checked before multiplying, so that number * 10 plus a digit up to 9 cannot wrap around.
      if (number > (UINT64_MAX - 9) / 10) return false;
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits_in_group;
    } else if (c == ',' && digits_in_group > 0 && (!grouped || digits_in_group == 3)) {
      grouped = true;
      digits_in_group = 0;
    } else {
      break;
    }
  }
  // The last group is checked here, as no comma follows it: "1,234" gives 1234, while "1,23" and
  // "12," fail.
  if (digits_in_group == 0 || (grouped && digits_in_group != 3)) return false;
  if (value != nullptr) *value = number;
  text.remove_prefix(length);
  return true;
}

bool TakeWord(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

void SkipBlanks(std::string_view& text) {
  // Eight at a time: a summary line starts with some twenty blanks.
  std::size_t at = 0;
  std::uint64_t blanks;
  std::memcpy(&blanks, "        ", 8);
  // The bound keeps each 8-byte load inside the view; 20 blanks take two loads, then four single
  // steps.
  for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if (word != blanks) break;
  }
  while (at < text.size() && text[at] == ' ') ++at;
  text.remove_prefix(at);
}

}  // namespace diskcat::catalogue
