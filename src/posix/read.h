#pragma once
// The one way bytes are read from a descriptor; a read a signal interrupts is made again.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace diskcat::posix {

// One read of at most `count` bytes. Returns the bytes read (0 at the end), or -1 with errno set.
ssize_t ReadSome(int fd, void* buffer, std::size_t count);
// The same at a file offset, with pread.
ssize_t ReadSomeAt(int fd, void* buffer, std::size_t count, std::uint64_t offset);

// Reads until `count` bytes are in or the end comes. Returns the bytes read (fewer than `count`
// only at the end), or -1 with errno set.
ssize_t ReadFull(int fd, void* buffer, std::size_t count);
// The same at a file offset.
ssize_t ReadFullAt(int fd, void* buffer, std::size_t count, std::uint64_t offset);

}  // namespace diskcat::posix
