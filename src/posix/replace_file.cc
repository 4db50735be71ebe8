#include "posix/replace_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "posix/atomic_replace.h"
#include "posix/write_all.h"

namespace diskcat::posix {
namespace {

// The permission bits the file is to have: the old file's, or what a new file gets under the umask.
mode_t ModeFor(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int ReplaceFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return ENOENT;
  AtomicReplace replace;
  int err = replace.Begin(path, ModeFor(path));
  if (err == 0) err = WriteAll(replace.fd(), bytes);
  if (err == 0) err = replace.Commit();
  return err;
}

}  // namespace diskcat::posix
