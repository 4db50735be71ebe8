/*
 * Matches names in code page 437 against a wildcard kept in capitals. The constructor works out
 * two shortcuts, which both public matching methods try before the glob walk in MatchesExactly. A
 * name without a dot that fails gets a second walk with a dot added.
 */
#include "find/dos_wildcard.h"

#include <cstdint>
#include <optional>

#include "text/ascii.h"
#include "text/code_page_437.h"

namespace diskcat::find {
namespace {

}  // namespace

// The members are initialised in the order the header declares them, so pattern_ is ready when the
// other two read it. An empty pattern counts as matching everything.
DosWildcard::DosWildcard(std::string_view pattern)
    : pattern_(text::Capitalised(std::string(pattern))),
      everything_(pattern_.find_first_not_of('*') == std::string::npos),
      first_(pattern_.empty() || pattern_[0] == '*' || pattern_[0] == '?' ? '\0' : pattern_[0]) {}

bool DosWildcard::Matches(std::string_view name) const {
  if (everything_) return true;
  if (first_ != '\0' && (name.empty() || text::AsciiUpper(name[0]) != first_)) return false;
  if (MatchesExactly(name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  std::string dotted(name);
  dotted.push_back('.');
  return MatchesExactly(dotted);
}

bool DosWildcard::MatchesShortName(std::string_view name, std::string_view extension) const {
  if (everything_) return true;
  if (first_ != '\0' && (name.empty() || text::AsciiUpper(name[0]) != first_)) return false;
  char joined[32];  // a short name has at most 8 + 1 + 3 bytes
  // The 1 is the dot's byte; it is counted without an extension too, so the dot added for the
  // second try always fits.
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
    } else if (p < pattern_.size() && (pattern_[p] == '?' || pattern_[p] == text::AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      // The last star takes one more character: `*AB` on AAB fails at the second A, then restarts
      // there and matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern_.size() && pattern_[p] == '*') ++p;
  return p == pattern_.size();
}

std::string PatternToCp437(std::string_view utf8) { return text::Utf8ToCp437(utf8, '\0'); }

}  // namespace diskcat::find
