#pragma once
// Which directories a search keeps entries from. A pattern holding `\` (or `/`) is matched
// against the whole path, one part at a time, so `*` and `?` never reach across a `\`:
// SRC\LIB\*.C is every C file directly in SRC\LIB. --under=PATH keeps what lies anywhere below
// PATH. Directories are named by their short names, as the listing's headings name them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find/dos_wildcard.h"

namespace diskcat::find {

// The parts of a DOS path as typed: `/` taken as `\`, an "A:" in front and the `\` at either end
// dropped. "\" alone has no parts: the root.
std::vector<std::string> PathParts(std::string_view path);

// A search pattern split into the pattern of the entry's own name and, when it holds a `\`, the
// patterns of the directories above it ("\README" has none: the root only). A pattern ending in
// `\` keeps everything in that directory.
struct SplitPattern {
  std::string name;
  std::optional<std::vector<std::string>> directories;
};
SplitPattern SplitPathPattern(std::string_view pattern);

class PathFilter {
 public:
  PathFilter(const std::optional<std::vector<std::string>>& directories, const std::optional<std::string>& under);

  // Whether entries of the directory `path` ("" for the root, "SRC\LIB") are kept.
  bool Keeps(std::string_view path) const;
  bool KeepsAll() const { return !directories_ && under_.empty(); }

 private:
  std::optional<std::vector<DosWildcard>> directories_;
  std::vector<DosWildcard> under_;
};

}  // namespace diskcat::find
