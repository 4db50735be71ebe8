#pragma once
// Argument and environment vectors in the form execve and posix_spawn take them.

#include <map>
#include <string>
#include <vector>

namespace diskcat::posix {

// Null-terminated pointers into `strings`, which must outlive them and stay unchanged. Build them
// before a fork: the child may not allocate.
std::vector<char*> ExecPointers(const std::vector<std::string>& strings);

// This process's environment with each of `overrides` set, replacing any value it had.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& overrides);

}  // namespace diskcat::posix
