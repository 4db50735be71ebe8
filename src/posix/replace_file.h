#pragma once
// A file written whole or not at all, through the one atomic replace (atomic_replace.h): the
// bytes go to a new file beside it, which is synced and then renamed over it, and the directory
// synced. Whatever ends the program (a kill, a full disk, power loss), the file holds either all
// the new bytes or its old ones. The new file keeps the old one's permission bits, or takes the
// umask's for a file made afresh.
//
// A name that is a symbolic link has the file it names replaced, never the link. What is no
// regular file (a pipe, a terminal), or a name for a descriptor (/dev/stdout, /proc/self/fd/N),
// cannot be replaced: the bytes are written through it, after what it already holds.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "posix/error.h"
#include "posix/unique_fd.h"

namespace diskcat::posix {

struct ReplaceTarget {
  std::string path;            // the file to replace: where `path`'s symbolic links lead
  bool write_through = false;  // no file to replace: write to the name as it is
};

ReplaceTarget ResolveReplaceTarget(const std::string& path);
// The permission bits a replacement of `path` gets: the old file's, or the umask's for a new one.
mode_t ModeForReplacing(const std::string& path);
// Opens a write-through name for writing after what it holds (invalid, with errno set, on failure).
UniqueFd OpenWriteThrough(const std::string& path);

// Makes `bytes` the whole of `path`, or writes them through it (see above). Success, or the
// error of the step that failed; nothing of the new file is left then, nor after a kill (see
// atomic_replace.h for the one instant that leaves a marked leftover).
Error ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace diskcat::posix
