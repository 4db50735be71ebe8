#pragma once
// Reading a source file in chunks, for copy and append.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "posix/error.h"

namespace diskcat::posix {

// Called with each chunk; returns success, or an error to stop with.
using ChunkSink = std::function<Error(const char* bytes, std::size_t length)>;

// Feeds the file at `path` to `sink`, at most `limit` bytes of it. Success, or the first failure
// (the source's, which names it, or the sink's). A symbolic link at the file's own name is not
// followed (ELOOP): a DOS name never leads to a file someone planted a link to.
Error ReadChunks(const std::string& path, std::uint64_t limit, const ChunkSink& sink);

inline constexpr std::uint64_t kNoLimit = UINT64_MAX;

}  // namespace diskcat::posix
