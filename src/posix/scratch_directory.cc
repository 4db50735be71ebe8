#include "posix/scratch_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "posix/unique_fd.h"

namespace diskcat::posix {
namespace {

std::string TemporaryRoot() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir == '/' ? tmpdir : "/tmp";
}

// Removes what is in the directory: files, and directories (emptied first) down to any depth a
// library may have made. Entries are removed relative to the directory's descriptor, so a link
// put in their place leads nowhere else.
void EmptyDirectory(int dir_fd) {
  UniqueFd listing_fd(::dup(dir_fd));
  if (!listing_fd) return;
  DIR* listing = ::fdopendir(listing_fd.get());
  if (listing == nullptr) return;
  listing_fd.release();  // the listing's now, closed with it
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : names) {
    if (::unlinkat(dir_fd, name.c_str(), 0) == 0) continue;
    UniqueFd inner(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (inner) EmptyDirectory(inner.get());
    ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string pattern = TemporaryRoot() + "/diskcat-scratch.XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  UniqueFd dir(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir) EmptyDirectory(dir.get());
  ::rmdir(path_.c_str());
}

}  // namespace diskcat::posix
