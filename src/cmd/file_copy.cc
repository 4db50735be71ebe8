#include "cmd/file_copy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "posix/atomic_replace.h"
#include "posix/read_chunks.h"
#include "posix/write_all.h"

namespace diskcat::cmd {
namespace {

// A replaced file keeps its permissions; a new one gets what the umask allows.
mode_t ModeFor(const std::string& dest) {
  struct stat info;
  if (::stat(dest.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int FillTemporary(int fd, const std::vector<std::string>& sources) {
  std::uint64_t written = 0;
  for (const std::string& source : sources) {
    const posix::Error err = posix::ReadChunks(source, posix::kNoLimit, [&](const char* bytes, std::size_t length) {
      posix::Error result = posix::WriteAllAt(fd, std::string_view(bytes, length), written);
      written += length;
      return result;
    });
    if (!err.ok()) return err.code();
  }
  return 0;
}

}  // namespace

int CopyInto(const std::string& dest, const std::vector<std::string>& sources) {
  posix::AtomicReplace replace;
  int err = replace.Begin(dest, ModeFor(dest)).code();
  if (err == 0) err = FillTemporary(replace.fd(), sources);
  // The copy counts as made only once its bytes and its new name are both on the disk.
  if (err == 0) err = replace.Commit().code();
  return err;
}

}  // namespace diskcat::cmd
