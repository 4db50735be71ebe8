#include "posix/directory_sync.h"

#include "posix/durability.h"

namespace diskcat::posix {

std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

int SyncDirectory(const std::string& directory) { return CurrentDurability().SyncDirectory(directory); }

int SyncDirectoryOf(std::string_view path) { return SyncDirectory(DirectoryOf(path)); }

}  // namespace diskcat::posix
