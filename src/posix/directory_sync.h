#pragma once
// A rename or a removal survives power loss only once the directory that holds it is synced.

#include <string>
#include <string_view>

namespace diskcat::posix {

// The directory part of `path`: "." when it has none, "/" for a name in the root.
std::string DirectoryOf(std::string_view path);
// Syncs `directory`. Returns 0 or the errno.
int SyncDirectory(const std::string& directory);
// Syncs the directory that holds `path`. Returns 0 or the errno.
int SyncDirectoryOf(std::string_view path);

}  // namespace diskcat::posix
