#include "posix/directory_sync.h"

#include "posix/durability.h"

#include "posix/unique_fd.h"

namespace diskcat::posix {

int SyncDirectory(const std::string& directory) { return CurrentDurability().SyncDirectory(directory); }

int SyncDirectoryOf(std::string_view path) { return SyncDirectory(DirectoryOf(path)); }

}  // namespace diskcat::posix
