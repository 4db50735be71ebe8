#pragma once
// Which names the file channels refuse before asking the file system.

#include <string_view>

namespace diskcat::dos {

// True for a name that fails with "Bad file name": wildcards, control characters, the reserved
// punctuation, a path longer than 129 characters, or a component of a dot and more, or three dots.
bool IsBadDosName(std::string_view name);

}  // namespace diskcat::dos
