#pragma once
// A rename or a removal survives power loss only once the directory that holds it is synced.

#include <string>
#include <string_view>

#include "posix/path_parts.h"

namespace diskcat::posix {

// Syncs `directory`. Returns 0 or the errno.
int SyncDirectory(const std::string& directory);
// Syncs the directory that holds `path`. Returns 0 or the errno.
int SyncDirectoryOf(std::string_view path);

}  // namespace diskcat::posix
