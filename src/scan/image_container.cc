/*
 * Tells an image's format from its leading bytes and its full size, for bytes in memory or a file
 * on disk.
 */
#include "scan/image_container.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "drive/image_format_table.h"
#include "posix/read.h"
#include "posix/unique_fd.h"

namespace diskcat::scan {

std::string ContainerOfBytes(const std::vector<std::uint8_t>& bytes) {
  const std::size_t probe = std::min(bytes.size(), drive::kFormatProbeBytes);
  return std::string(drive::FormatOf(std::span(bytes.data(), probe), bytes.size()).name);
}

std::string ContainerOfFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info;
  if (!fd || ::fstat(fd.get(), &info) != 0) return "";
  std::vector<std::uint8_t> head(drive::kFormatProbeBytes);
  const ssize_t got = posix::ReadFull(fd.get(), head.data(), head.size());
  if (got < 0) return "";
  // A file shorter than the probe leaves zeros at the tail, cut here so they don't pass for
  // content.
  head.resize(static_cast<std::size_t>(got));
  return std::string(drive::FormatOf(head, static_cast<std::uint64_t>(info.st_size)).name);
}

}  // namespace diskcat::scan
