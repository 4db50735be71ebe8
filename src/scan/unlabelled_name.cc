#include "scan/unlabelled_name.h"

#include <variant>

#include "drive/fat/label_rules.h"
#include "text/code_page_437.h"

namespace diskcat::scan {
namespace {

std::string_view Stem(std::string_view name) {
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

// One character as a label may hold it: its capital, or '_'.
char LabelCharacter(std::optional<std::uint8_t> code) {
  if (!code || *code == ' ') return code ? ' ' : '_';
  const char c = fat::LabelCapital(static_cast<char>(*code));
  const std::string one(1, c);
  return std::holds_alternative<std::string>(fat::CheckLabel(one)) ? c : '_';
}

std::string LabelCharacters(std::string_view rest) {
  std::string name;
  while (!rest.empty()) {
    const std::optional<text::Utf8Character> character = text::DecodeUtf8(rest);
    const std::size_t length = character ? character->length : 1;
    const std::optional<std::uint8_t> code = character ? text::Cp437FromUnicode(character->code_point) : std::nullopt;
    name.push_back(LabelCharacter(code));
    rest.remove_prefix(length);
  }
  return name;
}

bool IsSeparator(char c) { return c == ' ' || c == '_' || c == '-'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void TrimEnd(std::string& name, bool (*drop)(char)) {
  while (!name.empty() && drop(name.back())) name.pop_back();
}

// The longest end worth keeping whole: a set's number, a short word like "A" or "DISK3".
constexpr std::size_t kLongestEnd = 6;

// What tells one diskette of a set from another stands at the end of its file's name ("disk 1",
// "disk 2"): a name too long keeps its last word (or its trailing digits) and gives up the middle.
std::string Shortened(const std::string& full) {
  constexpr std::size_t kLongest = fat::kMaxLabelLength;
  std::string head, separator, end;
  const std::size_t last_separator = full.find_last_of(" _-");
  if (last_separator != std::string::npos && full.size() - last_separator - 1 <= kLongestEnd &&
      last_separator + 1 < full.size()) {
    end = full.substr(last_separator + 1);
    separator = full.substr(last_separator, 1);
  } else {
    std::size_t digits = full.size();
    while (digits > 0 && IsDigit(full[digits - 1])) --digits;
    if (digits == full.size() || full.size() - digits > kLongestEnd) {
      head = full.substr(0, kLongest);
      TrimEnd(head, [](char c) { return c == ' '; });
      return head;
    }
    end = full.substr(digits);
  }
  head = full.substr(0, kLongest - separator.size() - end.size());
  TrimEnd(head, IsSeparator);
  return head.empty() ? end : head + separator + end;
}

}  // namespace

std::string NameAfterFile(std::string_view file_name) {
  std::string name = LabelCharacters(Stem(file_name));
  // Trailing blanks are not part of a label.
  TrimEnd(name, [](char c) { return c == ' '; });
  if (name.size() > fat::kMaxLabelLength) name = Shortened(name);
  return name.empty() ? "_" : name;
}

}  // namespace diskcat::scan
