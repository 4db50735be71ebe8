#pragma once
// An independent copy of a file's bytes: a reflink where the file system shares blocks (instant,
// and later writes to either file never reach the other), else a copy inside the kernel, else
// reads and writes.

namespace diskcat::posix {

// Copies all of the regular file `from` to the empty file `to`, from the start of each.
// Returns 0 or the errno.
int CopyContents(int from, int to);

}  // namespace diskcat::posix
