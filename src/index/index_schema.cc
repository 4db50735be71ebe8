#include "index/index_schema.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "index/entry_names.h"
#include "index/index_lock.h"
#include "posix/path_parts.h"

namespace diskcat::index {
namespace {

// Every diskette's entry names packed in one value (entry_names.h), from the entries an older
// index already holds.
void PackStoredNames(Database& db) {
  // Rows come grouped by image and by id within one, so a change of image_id ends a pack and one
  // packer serves them all. Entries whose image is gone are left out, as entry_names refers to
  // images.
  Statement entries(db.handle(),
                    "SELECT image_id, short_name, coalesce(long_name, '') FROM entries "
                    "WHERE image_id IN (SELECT id FROM images) ORDER BY image_id, id");
  Statement insert(db.handle(), "INSERT INTO entry_names (image_id, names) VALUES (?, ?)");
  EntryNamesPacker packer;
  std::optional<std::int64_t> image;
  // Writes nothing while `image` is unset. For rows of images 3, 3, 7 the first row flushes
  // nothing, the 7 writes the pack of 3, and the call after the loop writes the pack of 7.
  const auto flush = [&] {
    if (image) insert.Bind(*image).BindBlob(packer.packed()).Run();
    packer.Clear();
  };
  while (entries.Step()) {
    if (entries.Int(0) != image) {
      flush();
      image = entries.Int(0);
    }
    packer.Add(entries.View(1), entries.View(2));
  }
  flush();
  // A diskette without entries never came up in the loop; it gets an empty pack, so that it has a
  // row too.
  db.Execute("INSERT INTO entry_names (image_id, names) SELECT image_id, x'' FROM diskettes "
             "WHERE image_id NOT IN (SELECT image_id FROM entry_names)");
}

// Migration N takes a database of user_version N-1 to N: its SQL, then what it fills in. Never
// edit one that has shipped: add the next.
struct Migration {
  std::string_view sql;
  // Null when the SQL alone completes the step.
  void (*fill)(Database& db);
};
// Entry N-1 holds migration N. Raise kSchemaVersion together with a new entry: an array given too
// few initialisers ends in empty ones, which would raise the version and change no table.
constexpr std::array<Migration, kSchemaVersion> kMigrations = {{
    {R"sql(
CREATE TABLE images (
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL,
  member TEXT NOT NULL DEFAULT '',
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  device INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  container TEXT,
  sector_bytes INTEGER,
  sector_count INTEGER,
  heads INTEGER,
  sectors_per_track INTEGER,
  sectors_sha256 TEXT,
  outcome TEXT NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  read_name TEXT,
  volume_name TEXT,
  listing BLOB,
  missing INTEGER NOT NULL DEFAULT 0,
  scanned_at INTEGER NOT NULL,
  UNIQUE (path, member)
);
CREATE INDEX images_sectors_sha256 ON images (sectors_sha256);
CREATE INDEX images_volume_name ON images (volume_name);
CREATE TABLE diskettes (
  image_id INTEGER PRIMARY KEY REFERENCES images (id) ON DELETE CASCADE,
  label TEXT,
  serial TEXT,
  oem_name TEXT,
  boot_code_sha256 TEXT,
  file_system TEXT NOT NULL,
  media_byte INTEGER,
  cluster_bytes INTEGER NOT NULL,
  bytes_used INTEGER NOT NULL,
  bytes_free INTEGER NOT NULL,
  unreadable_count INTEGER NOT NULL,
  unreadable_sectors TEXT NOT NULL
);
CREATE TABLE entries (
  id INTEGER PRIMARY KEY,
  image_id INTEGER NOT NULL REFERENCES images (id) ON DELETE CASCADE,
  directory TEXT NOT NULL,
  short_name TEXT NOT NULL,
  long_name TEXT,
  attributes INTEGER NOT NULL,
  is_directory INTEGER NOT NULL,
  is_volume_label INTEGER NOT NULL,
  deleted INTEGER NOT NULL,
  recovered INTEGER NOT NULL,
  size INTEGER NOT NULL,
  modified TEXT,
  first_cluster INTEGER NOT NULL,
  crc32 TEXT,
  md5 TEXT,
  sha1 TEXT,
  sha256 TEXT,
  type TEXT,
  damaged_sectors TEXT NOT NULL,
  chain_faults TEXT NOT NULL
);
CREATE INDEX entries_image ON entries (image_id);
CREATE INDEX entries_sha256 ON entries (sha256);
CREATE INDEX entries_md5 ON entries (md5);
)sql",
     nullptr},
    {R"sql(
CREATE TABLE entry_names (
  image_id INTEGER PRIMARY KEY REFERENCES images (id) ON DELETE CASCADE,
  names BLOB NOT NULL
);
)sql",
     PackStoredNames},
}};


// What a file that exists must be before SQLite touches it.
void ChecksBeforeOpening(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    // A missing file passes, since it is about to be created; any other failure of stat is a
    // refusal.
    if (errno != ENOENT) throw IndexError(posix::ErrorOf(errno, path));
    return;
  }
  if (!S_ISREG(info.st_mode)) throw IndexError("not a regular file");
  // Mode bits decide, for root too: an index no one may write stays as it is.
  if ((info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) throw IndexError("read-only");
  // SQLite makes its -wal and -shm files beside the index, so a writable file in a closed folder
  // is not enough.
  const std::string directory = posix::DirectoryOf(path);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) throw IndexError("its folder " + directory + " is read-only");
}

// From version 1 only kMigrations[1] runs, creating entry_names and filling it; from 0 both run,
// and the fill finds no rows. Tables, rows and version number share one transaction, so a failure
// leaves the old version with its old tables.
void Migrate(Database& db) {
  const std::int64_t version = db.Number("PRAGMA user_version");
  if (version == kSchemaVersion) return;
  db.Execute("BEGIN IMMEDIATE");
  try {
    for (std::int64_t next = version + 1; next <= kSchemaVersion; ++next) {
      const Migration& migration = kMigrations[static_cast<std::size_t>(next - 1)];
      db.Execute(migration.sql);
      if (migration.fill != nullptr) migration.fill(db);
    }
    db.Execute("PRAGMA application_id = " + std::to_string(kApplicationId));
    db.Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    db.Execute("COMMIT");
  } catch (...) {
    // Called directly, not through Execute, so that a failing rollback cannot replace the error
    // being rethrown.
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace

void CheckExisting(Database& db) {
  std::int64_t application = 0, version = 0, objects = 0;
  try {
    application = db.Number("PRAGMA application_id");
    version = db.Number("PRAGMA user_version");
    objects = db.Number("SELECT count(*) FROM sqlite_master");
  } catch (const IndexError& error) {
    // Extended codes are on, so the low byte gives the primary one: 267 (SQLITE_CORRUPT_VTAB)
    // becomes 11, SQLITE_CORRUPT.
    const int code = sqlite3_errcode(db.handle()) & 0xFF;
    if (code == SQLITE_NOTADB) throw IndexError("not a diskcat index (not an SQLite database)");
    if (code == SQLITE_CORRUPT) throw IndexError(std::string("damaged: ") + error.what());
    throw;
  }
  // A database that holds nothing at all is an index whose making was cut short (its journal mode
  // is set before the schema's transaction): there is nothing in it to keep.
  const bool empty = application == 0 && version == 0 && objects == 0;
  if (application != kApplicationId && !empty) throw IndexError("not a diskcat index");
  if (version > kSchemaVersion) {
    throw IndexError("its schema is version " + std::to_string(version) + ", newer than this program knows (" +
           std::to_string(kSchemaVersion) + ")");
  }
}

OpenedIndex OpenIndex(const std::string& path) {
  ChecksBeforeOpening(path);
  OpenedIndex opened;
  opened.lock = LockIndexFile(path, std::chrono::seconds(5));
  // Told again under the lock: a scan that held it may have made the index meanwhile.
  struct stat info;
  const bool exists = ::fstat(opened.lock.get(), &info) == 0 && info.st_size > 0;
  // This mode does not create the file, so it has to exist by now.
  opened.db = std::make_unique<Database>(path, Database::Mode::kReadWrite);
  Database* db = opened.db.get();
  sqlite3_busy_timeout(db->handle(), 5000);
  if (exists) CheckExisting(*db);
  // SQLite may fall back to a read-only connection without failing the open, so the outcome is
  // asked for.
  if (sqlite3_db_readonly(db->handle(), "main") == 1) throw IndexError("read-only");
  db->Execute("PRAGMA journal_mode = WAL");
  db->Execute("PRAGMA synchronous = NORMAL");
  // Off by default in SQLite and ignored inside a transaction, so it is set before Migrate begins
  // one. The ON DELETE CASCADE clauses depend on it.
  db->Execute("PRAGMA foreign_keys = ON");
  Migrate(*db);
  return opened;
}

}  // namespace diskcat::index
