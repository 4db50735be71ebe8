/*
 * Builds the tail in one pass over the text after the leading blanks, stopping at whichever limit
 * comes first.
 */
#include "diskcat/command_tail.h"

#include "text/ascii.h"

namespace diskcat::cataloguer {

std::string MakeCommandTail(std::string_view raw) {
  constexpr std::size_t kLongestTail = 126;
  const std::size_t start = raw.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  std::string tail;
  for (char c : raw.substr(start)) {
    // Tested before the push, so a 127th character is dropped.
    if (c == '\r' || c == '\0' || tail.size() == kLongestTail) break;
    tail.push_back(text::AsciiUpper(c));
  }
  return tail;
}

}  // namespace diskcat::cataloguer
