#pragma once
// Copying files into a new destination that replaces the old one only once it is complete.

#include <string>
#include <vector>

namespace diskcat::cmd {

// Writes the sources, one after another, into a temporary file beside `dest` and renames it over
// `dest`. On failure `dest` is untouched and the temporary file is gone. Returns 0 or errno.
int CopyInto(const std::string& dest, const std::vector<std::string>& sources);

}  // namespace diskcat::cmd
