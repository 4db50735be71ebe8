/*
 * Splits a path at its last slash by its text alone, without asking the file system: "/a/b" gives
 * "/a" and "b".
 */
#include "posix/path_parts.h"

namespace diskcat::posix {

std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string_view BaseNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace diskcat::posix
