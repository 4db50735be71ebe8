#include "posix/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "posix/directory_sync.h"
#include "posix/path_parts.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

std::string TemporaryPattern(const std::string& path) {
  const std::string_view name = BaseNameOf(path);
  return path.substr(0, path.size() - name.size()) + "." + std::string(name) + ".new-XXXXXX";
}

// The permission bits the file is to have: the old file's, or what a new file gets under the umask.
mode_t ModeFor(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int WriteSynced(int fd, std::string_view bytes, mode_t mode) {
  if (const int err = WriteAll(fd, bytes); err != 0) return err;
  if (::fchmod(fd, mode) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

int ReplaceFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  std::string temporary = TemporaryPattern(path);
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) return errno;
  temporary.assign(name.data());
  int err = WriteSynced(fd.get(), bytes, ModeFor(path));
  if (err == 0) err = fd.Close();
  if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    return err;
  }
  return SyncDirectoryOf(path);
}

}  // namespace diskcat::posix
