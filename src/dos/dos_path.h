#pragma once
// DOS names on a case-sensitive file system. Both '/' and '\' separate components; each component
// is looked up as written first and, when no such entry exists, as the entry of its directory that
// equals it ignoring the case of a-z (the first in byte order when several do).

#include <string>
#include <string_view>
#include <vector>

namespace diskcat::dos {

struct ResolvedPath {
  std::string path;              // the Linux path to use; a missing last component stays as written
  bool directory_missing = false;  // a directory component does not exist
};

ResolvedPath ResolveDosPath(std::string_view name);

// The components of a DOS name, split at either separator; empty components are dropped.
std::vector<std::string> SplitDosPath(std::string_view name);

// Equal ignoring the case of a-z only (bytes of 128 and more compare exactly).
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace diskcat::dos
