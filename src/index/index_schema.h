#pragma once
// The collection index's schema, versioned by PRAGMA user_version, one migration per version,
// and the refusals of a file that is no index this program may write.

#include <memory>
#include <string>

#include "index/sqlite_database.h"
#include "posix/unique_fd.h"

namespace diskcat::index {

// "DCIX": the application id every diskcat index carries.
inline constexpr std::int64_t kApplicationId = 0x44434958;
inline constexpr std::int64_t kSchemaVersion = 2;

// Throws IndexError when the open database is no diskcat index, has a newer schema than this
// program knows, or is damaged. A database that holds nothing at all passes: an index whose
// making was cut short.
void CheckExisting(Database& db);

// Opens the index at `path` for writing, creating it when missing or empty, bringing an older
// schema up to date. Throws IndexError, with nothing changed, when the file is not a diskcat
// index, has a newer schema, may not be written, or is damaged.
// The lock (see index_lock.h) is taken before SQLite opens the file and held as long as it is.
struct OpenedIndex {
  posix::UniqueFd lock;  // closed last: closing any descriptor of the file drops SQLite's locks
  std::unique_ptr<Database> db;
};
OpenedIndex OpenIndex(const std::string& path);

}  // namespace diskcat::index
