#include "posix/directory_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace diskcat::posix {

std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

int SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

int SyncDirectoryOf(std::string_view path) { return SyncDirectory(DirectoryOf(path)); }

}  // namespace diskcat::posix
