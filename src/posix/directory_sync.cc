#include "posix/directory_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "posix/unique_fd.h"

namespace diskcat::posix {

int SyncDirectory(const std::string& directory) {
  const UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  return ::fsync(fd.get()) == 0 ? 0 : errno;
}

int SyncDirectoryOf(std::string_view path) { return SyncDirectory(DirectoryOf(path)); }

}  // namespace diskcat::posix
