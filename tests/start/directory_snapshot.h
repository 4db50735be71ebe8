#pragma once
// Everything a directory holds, to tell whether a program changed anything in it.

#include <string>

namespace diskcat::testing {

// One line per entry, sorted, descending into subdirectories: the name, its type and mode, and
// for a regular file its size and bytes (for a symbolic link, its target).
std::string DirectorySnapshot(const std::string& directory);

}  // namespace diskcat::testing
