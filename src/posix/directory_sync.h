#pragma once
// A rename or a removal survives power loss only once the directory that holds it is synced.

#include <string>
#include <string_view>

#include "posix/error.h"
#include "posix/path_parts.h"

namespace diskcat::posix {

// Syncs `directory`: success, or the error, which names it.
Error SyncDirectory(const std::string& directory);
// Syncs the directory that holds `path`.
Error SyncDirectoryOf(std::string_view path);

}  // namespace diskcat::posix
