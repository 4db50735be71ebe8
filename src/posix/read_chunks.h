#pragma once
// Reading a source file in chunks, for copy and append.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace diskcat::posix {

// Called with each chunk; returns 0 or an errno to stop with.
using ChunkSink = std::function<int(const char* bytes, std::size_t length)>;

// Feeds the file at `path` to `sink`, at most `limit` bytes of it. Returns 0 or the errno of the
// first failure (the source's or the sink's). A symbolic link at the file's own name is not
// followed (ELOOP): a DOS name never leads to a file someone planted a link to.
int ReadChunks(const std::string& path, std::uint64_t limit, const ChunkSink& sink);

inline constexpr std::uint64_t kNoLimit = UINT64_MAX;

}  // namespace diskcat::posix
