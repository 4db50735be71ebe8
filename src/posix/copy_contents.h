#pragma once
// An independent copy of a file's bytes: a reflink where the file system shares blocks (instant,
// and later writes to either file never reach the other), else a copy inside the kernel, else
// reads and writes.

#include <cstdint>
#include <functional>

#include "posix/error.h"

namespace diskcat::posix {

// Copies all of the regular file `from` to the empty file `to`, from the start of each.
// Success, or the error.
Error CopyContents(int from, int to);

// Copies the bytes [start, end) of the regular file `from` to `to` at its file position, which
// moves on past them; inside the kernel where it can, else by reads and writes. `after_step`
// (when given) is called each time up to `step` more bytes have been copied. Success, or the
// error (EIO when `from` ends before `end`).
Error CopyRange(int from, std::uint64_t start, std::uint64_t end, int to, std::uint64_t step,
              const std::function<void()>& after_step = {});

}  // namespace diskcat::posix
