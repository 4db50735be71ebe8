/*
 * Splits a file or standard input into paths at a one-byte end mark, block by block. A path cut by
 * a block's edge carries over in `current`.
 */
#include "scan/path_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "posix/error.h"
#include "posix/read.h"
#include "posix/unique_fd.h"
#include "scan/scan_fatal.h"

namespace diskcat::scan {
namespace {

[[noreturn]] void CannotRead(const std::string& file, int err) {
  throw ScanFatal("cannot read the paths of " + posix::ErrorOf(err, file).Message());
}

}  // namespace

std::vector<std::string> ReadPathList(const std::string& file, bool null_separated) {
  posix::UniqueFd opened;
  // Descriptor 0 stays in use for "-"; `opened` then owns nothing, so standard input is not closed
  // on return.
  int fd = 0;
  if (file != "-") {
    opened = posix::UniqueFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!opened) CannotRead(file, errno);
    fd = opened.get();
  }
  const char end = null_separated ? '\0' : '\n';
  std::vector<std::string> paths;
  std::string current;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t got = posix::ReadFull(fd, buffer.data(), buffer.size());
    if (got < 0) CannotRead(file, errno);
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[static_cast<std::size_t>(i)] != end) {
        current.push_back(buffer[static_cast<std::size_t>(i)]);
        continue;
      }
      if (!current.empty()) paths.push_back(std::move(current));
      // A moved-from string has an unspecified value, hence the clearing.
      current.clear();
    }
  }
  // The last path may lack its end mark: "a\nb" gives both a and b.
  if (!current.empty()) paths.push_back(std::move(current));
  return paths;
}

}  // namespace diskcat::scan
