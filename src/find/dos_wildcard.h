#pragma once
// A DOS wildcard: `*` stands for any run of characters, `?` for any one, and letters match
// without regard to case. A name without a dot also matches as if it ended in one, so `*.*` and
// `README.` find README, as DOS finds them.

#include <string>
#include <string_view>

#include "text/ascii.h"

namespace diskcat::find {

class DosWildcard {
 public:
  // `pattern` in code page 437, the bytes of the names it is matched against.
  explicit DosWildcard(std::string_view pattern);

  bool Matches(std::string_view name) const;
  // NAME.EXT of a short name, or NAME when the extension is empty.
  bool MatchesShortName(std::string_view name, std::string_view extension) const;
  bool MatchesEverything() const { return everything_; }
  // False when no name that starts with `first` can match: a quick test before the full one.
  bool MayStartWith(char first) const { return first_ == '\0' || text::AsciiUpper(first) == first_; }

 private:
  bool MatchesExactly(std::string_view name) const;

  std::string pattern_;  // in capitals
  bool everything_;
  char first_;  // the first character when it is no wildcard, else NUL: most names fail on it
};

// The command line's pattern, typed in UTF-8, in code page 437. A character the code page lacks
// becomes NUL, which no catalogued name holds; bytes that are not UTF-8 are taken as they are.
std::string PatternToCp437(std::string_view utf8);

}  // namespace diskcat::find
