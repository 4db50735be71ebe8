#pragma once
// The two parts of a path: the directory that holds the name, and the name itself.

#include <string>
#include <string_view>

namespace diskcat::posix {

// The directory part of `path`: "." when it has none, "/" for a name in the root.
std::string DirectoryOf(std::string_view path);
// The last component of `path`: all of it when it has no slash, "" when it ends in one.
std::string_view BaseNameOf(std::string_view path);

}  // namespace diskcat::posix
