/*
 * Opens a file and hands it to a callback in pieces of at most 64 KiB, until the limit, the end of
 * the file or an error stops it.
 */
#include "posix/read_chunks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "posix/read.h"
#include "posix/unique_fd.h"

namespace diskcat::posix {

Error ReadChunks(const std::string& path, std::uint64_t limit, const ChunkSink& sink) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) {
    const int err = errno;
    return ErrorOf(err, path);
  }
  std::vector<char> buffer(64 * 1024);
  while (limit > 0) {
    // The request is cut to what the limit leaves: with full reads, 100000 bytes come as 65536 and
    // 34464.
    const ssize_t got = ReadSome(fd.get(), buffer.data(), std::min<std::uint64_t>(buffer.size(), limit));
    if (got < 0) {
      const int err = errno;
      return ErrorOf(err, path);
    }
    if (got == 0) break;
    limit -= static_cast<std::uint64_t>(got);
    if (Error stopped = sink(buffer.data(), static_cast<std::size_t>(got)); !stopped.ok()) return stopped;
  }
  return {};
}

}  // namespace diskcat::posix
