#include "find/dos_wildcard.h"

#include <cstdint>
#include <optional>

#include "services/ascii.h"
#include "services/code_page_437.h"

namespace diskcat {
namespace {

// The length of the UTF-8 sequence starting at `text`, with its code point, or 0 when it is none.
std::size_t DecodeUtf8(std::string_view text, char32_t* code_point) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || length > text.size() || lead >= 0xF8) return 0;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  *code_point = value;
  return length;
}

}  // namespace

DosWildcard::DosWildcard(std::string_view pattern)
    : pattern_(Capitalised(std::string(pattern))),
      everything_(pattern_.find_first_not_of('*') == std::string::npos),
      first_(pattern_.empty() || pattern_[0] == '*' || pattern_[0] == '?' ? '\0' : pattern_[0]) {}

bool DosWildcard::Matches(std::string_view name) const {
  if (everything_) return true;
  if (first_ != '\0' && (name.empty() || AsciiUpper(name[0]) != first_)) return false;
  if (MatchesExactly(name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  std::string dotted(name);
  dotted.push_back('.');
  return MatchesExactly(dotted);
}

bool DosWildcard::MatchesShortName(std::string_view name, std::string_view extension) const {
  if (everything_) return true;
  if (first_ != '\0' && (name.empty() || AsciiUpper(name[0]) != first_)) return false;
  char joined[32];  // a short name has at most 8 + 1 + 3 bytes
  if (name.size() + extension.size() + 1 > sizeof joined) return false;
  std::size_t length = name.copy(joined, name.size());
  if (!extension.empty()) {
    joined[length++] = '.';
    length += extension.copy(joined + length, extension.size());
  }
  if (MatchesExactly(std::string_view(joined, length))) return true;
  if (!extension.empty()) return false;
  joined[length++] = '.';
  return MatchesExactly(std::string_view(joined, length));
}

// Glob matching that goes back only to the last star, so it takes time in proportion to the
// product of the lengths at worst and usually fails at the first character.
bool DosWildcard::MatchesExactly(std::string_view name) const {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern_.size() && pattern_[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern_.size() && (pattern_[p] == '?' || pattern_[p] == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern_.size() && pattern_[p] == '*') ++p;
  return p == pattern_.size();
}

std::string PatternToCp437(std::string_view utf8) {
  std::string pattern;
  while (!utf8.empty()) {
    char32_t code_point = 0;
    const std::size_t length = DecodeUtf8(utf8, &code_point);
    if (length == 0) {
      pattern.push_back(utf8.front());
      utf8.remove_prefix(1);
      continue;
    }
    const std::optional<std::uint8_t> code = Cp437FromUnicode(code_point);
    pattern.push_back(code ? static_cast<char>(*code) : '\0');
    utf8.remove_prefix(length);
  }
  return pattern;
}

}  // namespace diskcat
