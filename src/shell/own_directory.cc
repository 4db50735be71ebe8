#include "shell/own_directory.h"

#include <unistd.h>

#include <climits>

#include "posix/path_parts.h"

namespace diskcat::shell {

std::string OwnDirectory() {
  // argv[0] may be a bare name found on PATH or relative to a directory since left; the kernel's
  // link names the file actually running.
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer)) return {};
  std::string path(buffer, static_cast<std::size_t>(length));
  if (path.find('/') == std::string::npos) return {};
  return posix::DirectoryOf(path);
}

}  // namespace diskcat::shell
