#pragma once
// The one way bytes are written to a descriptor: every byte, or the reason why not.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "posix/error.h"

namespace diskcat::posix {

// Writes all of `bytes`, retrying interrupted writes and waiting out EAGAIN on a non-blocking
// descriptor.
// Success, or the error that stopped it (ENOSPC when the descriptor takes no bytes at all).
Error WriteAll(int fd, std::string_view bytes);
// The same at a file offset, with pwrite.
Error WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset);
// For signal handlers: allocates nothing, waits for nothing, leaves errno as it found it, and gives
// up at the first failure.
void SignalSafeWriteAll(int fd, const char* bytes, std::size_t count);

}  // namespace diskcat::posix
