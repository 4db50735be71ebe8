#pragma once
// Anonymous files in memory (memfd): bytes handed between a parent and a child it confines.

#include <string_view>

#include "posix/unique_fd.h"

namespace diskcat::posix {

// A new, empty memory file that may be sealed. Not inherited across exec. Invalid, with errno
// set, when the system refuses one.
UniqueFd CreateMemoryFile(const char* name);
// A memory file holding `bytes`, sealed so that nobody (a child included) can change, grow or
// shrink it. Invalid, with errno set, on failure.
UniqueFd SealedMemoryFile(const char* name, std::string_view bytes);

}  // namespace diskcat::posix
