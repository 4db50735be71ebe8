#include "posix/copy_contents.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "posix/read.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

bool CannotCopyInKernel(int err) { return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// 0, the errno, or -1 when the kernel cannot copy between these two files.
int CopyInKernel(int from, int to, std::uint64_t size) {
  loff_t in = 0, out = 0;
  while (static_cast<std::uint64_t>(in) < size) {
    const ssize_t copied = ::copy_file_range(from, &in, to, &out, size - static_cast<std::uint64_t>(in), 0);
    if (copied > 0) continue;
    if (copied == 0) return EIO;  // the source became shorter meanwhile
    if (errno == EINTR) continue;
    if (in == 0 && CannotCopyInKernel(errno)) return -1;
    return errno;
  }
  return 0;
}

int CopyByReading(int from, int to, std::uint64_t size) {
  std::string block(1 << 20, '\0');
  for (std::uint64_t at = 0; at < size;) {
    const ssize_t got = ReadSomeAt(from, block.data(), block.size(), at);
    if (got <= 0) return got == 0 ? EIO : errno;
    if (const int err = WriteAllAt(to, std::string_view(block.data(), static_cast<std::size_t>(got)), at)) return err;
    at += static_cast<std::uint64_t>(got);
  }
  return 0;
}

}  // namespace

int CopyContents(int from, int to) {
  struct stat info;
  if (::fstat(from, &info) != 0) return errno;
  if (::ioctl(to, FICLONE, from) == 0) return 0;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const int err = CopyInKernel(from, to, size);
  return err >= 0 ? err : CopyByReading(from, to, size);
}

}  // namespace diskcat::posix
