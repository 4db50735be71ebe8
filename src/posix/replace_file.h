#pragma once
// A file written whole or not at all, from bytes in memory, through the one atomic replace
// (atomic_replace.h): the bytes go to a new file beside it, which is synced and then renamed over
// it, and the directory synced. Whatever ends the program (a kill, a full disk,
// power loss), the file holds either all the new bytes or its old ones. The new file keeps the
// old one's permission bits, or takes the umask's for a file made afresh.

#include <string>
#include <string_view>

namespace diskcat::posix {

// Returns 0, or the errno of the step that failed; nothing of the new file is left then, nor
// after a kill (see atomic_replace.h for the one instant that leaves a marked leftover).
int ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace diskcat::posix
