/*
 * Copies file bytes by the cheapest means the kernel accepts, stepping down when one is refused.
 * CopyContents tries a reflink, then copy_file_range, then positioned reads and writes; CopyRange
 * starts at copy_file_range and writes at the target's file position. The amount to copy is
 * settled beforehand, so a source that ends early gives EIO rather than a short copy passed off as
 * success.
 */
#include "posix/copy_contents.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "posix/read.h"
#include "posix/retry.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

// These errors mean that the kernel will not copy between this pair of files, not that the copying
// itself broke, so another method is worth trying.
bool CannotCopyInKernel(int err) { return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// 0, the errno, or -1 when the kernel cannot copy between these two files.
int CopyInKernel(int from, int to, std::uint64_t size) {
  // With both offsets passed, the kernel advances these variables and leaves the file positions
  // alone; in doubles as the progress count.
  loff_t in = 0, out = 0;
  while (static_cast<std::uint64_t>(in) < size) {
    const ssize_t copied = ::copy_file_range(from, &in, to, &out, size - static_cast<std::uint64_t>(in), 0);
    if (copied > 0) continue;
    if (copied == 0) return EIO;  // the source became shorter meanwhile
    if (Interrupted()) continue;
    // Only a refusal before the first byte leads to the fallback; after that the errno is returned
    // as a failure.
    if (in == 0 && CannotCopyInKernel(errno)) return -1;
    return errno;
  }
  return 0;
}

Error CopyByReading(int from, int to, std::uint64_t size) {
  std::string block(1 << 20, '\0');
  for (std::uint64_t at = 0; at < size;) {
    const ssize_t got = ReadSomeAt(from, block.data(), block.size(), at);
    if (got <= 0) return ErrorOf(got == 0 ? EIO : errno);
    Error err = WriteAllAt(to, std::string_view(block.data(), static_cast<std::size_t>(got)), at);
    if (!err.ok()) return err;
    at += static_cast<std::uint64_t>(got);
  }
  return {};
}

// The rest of a range by reads and writes, from `at`.
Error CopyRangeByReading(int from, std::uint64_t at, std::uint64_t end, int to) {
  std::string block(1 << 20, '\0');
  while (at < end) {
    // Cut to the range, or bytes past end would reach the target: with 2.5 MiB to go, full reads
    // take 1, 1 and 0.5 MiB.
    const ssize_t got = ReadSomeAt(from, block.data(), std::min<std::uint64_t>(block.size(), end - at), at);
    if (got <= 0) return ErrorOf(got == 0 ? EIO : errno);
    Error err = WriteAll(to, std::string_view(block.data(), static_cast<std::size_t>(got)));
    if (!err.ok()) return err;
    at += static_cast<std::uint64_t>(got);
  }
  return {};
}

}  // namespace

// step must be above 0: a request for no bytes copies none, which reads as a source that ended,
// and gives EIO.
Error CopyRange(int from, std::uint64_t start, std::uint64_t end, int to, std::uint64_t step,
                const std::function<void()>& after_step) {
  auto in = static_cast<loff_t>(start);
  while (static_cast<std::uint64_t>(in) < end) {
    const std::uint64_t length = std::min<std::uint64_t>(end - static_cast<std::uint64_t>(in), step);
    // The null output offset makes the kernel use and advance the position of to, so
    // CopyRangeByReading, with its plain writes, can carry on where this loop stopped.
    const ssize_t copied = ::copy_file_range(from, &in, to, nullptr, length, 0);
    if (copied > 0) {
      if (after_step) after_step();
      continue;
    }
    if (copied == 0) return ErrorOf(EIO);  // the source became shorter meanwhile
    if (Interrupted()) continue;
    if (!CannotCopyInKernel(errno)) return ErrorOf(errno);
    return CopyRangeByReading(from, static_cast<std::uint64_t>(in), end, to);
  }
  return {};
}

Error CopyContents(int from, int to) {
  struct stat info;
  if (::fstat(from, &info) != 0) return ErrorOf(errno);
  if (::ioctl(to, FICLONE, from) == 0) return {};
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const int err = CopyInKernel(from, to, size);
  return err >= 0 ? ErrorOf(err) : CopyByReading(from, to, size);
}

}  // namespace diskcat::posix
