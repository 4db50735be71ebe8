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

}  // namespace

std::string NameAfterFile(std::string_view file_name) {
  std::string_view rest = Stem(file_name);
  std::string name;
  while (!rest.empty() && name.size() < fat::kMaxLabelLength) {
    const std::optional<text::Utf8Character> character = text::DecodeUtf8(rest);
    const std::size_t length = character ? character->length : 1;
    const std::optional<std::uint8_t> code = character ? text::Cp437FromUnicode(character->code_point) : std::nullopt;
    name.push_back(LabelCharacter(code));
    rest.remove_prefix(length);
  }
  // Trailing blanks are not part of a label.
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "_" : name;
}

}  // namespace diskcat::scan
