#pragma once
// One scan writes an index at a time: a lock on the index file, held for the whole scan and
// released by the system when its holder dies. A second scan waits a few seconds for it.

#include <chrono>
#include <string>

#include "posix/unique_fd.h"

namespace diskcat::index {

// The lock on `path` (created, empty, when missing), or throws IndexError once `patience` has
// passed with another process holding it.
posix::UniqueFd LockIndexFile(const std::string& path, std::chrono::milliseconds patience);

}  // namespace diskcat::index
