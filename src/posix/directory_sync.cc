/*
 * Passes directory syncs to the current Durability and turns the errno it returns into an Error
 * naming the directory.
 */
#include "posix/directory_sync.h"

#include "posix/durability.h"

#include "posix/unique_fd.h"

namespace diskcat::posix {

Error SyncDirectory(const std::string& directory) {
  return ErrorOf(CurrentDurability().SyncDirectory(directory), directory);
}

Error SyncDirectoryOf(std::string_view path) { return SyncDirectory(DirectoryOf(path)); }

}  // namespace diskcat::posix
