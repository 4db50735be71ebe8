#include "index/index_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "index/index_schema.h"

namespace diskcat::index {
namespace {

constexpr const char* kDiskettes =
    "SELECT i.id, i.path, i.member, i.volume_name, i.listing, i.outcome, i.sectors_sha256, i.missing, "
    "d.image_id IS NOT NULL, d.label, d.serial, d.file_system, d.bytes_used, d.bytes_free, d.unreadable_count, "
    "d.unreadable_sectors FROM images i LEFT JOIN diskettes d ON d.image_id = i.id "
    "WHERE i.volume_name IS NOT NULL ORDER BY i.path, i.member";
constexpr const char* kEntries =
    "SELECT directory, short_name, long_name, attributes, is_directory, is_volume_label, deleted, recovered, size, "
    "modified, crc32, md5, sha1, sha256, type, damaged_sectors, chain_faults FROM entries "
    // An image's entries are written together, so their ids are one run: read as a range of the
    // table, in order, rather than looked up one by one through the index of images. The '+'
    // keeps the planner on the range.
    "WHERE id >= (SELECT min(id) FROM entries WHERE image_id = ?1) "
    "AND id <= (SELECT max(id) FROM entries WHERE image_id = ?1) AND +image_id = ?1 ORDER BY id";

[[noreturn]] void Refuse(const std::string& why) { throw IndexError(why); }

int PrimaryCode(const Database& db) { return sqlite3_errcode(db.handle()) & 0xFF; }

// SQLite's words for a file that is damaged, said the way the writer says them.
[[noreturn]] void Rethrow(const Database& db, const IndexError& error) {
  const int code = PrimaryCode(db);
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) Refuse(std::string("damaged: ") + error.what());
  throw error;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// A database in write-ahead-log mode needs its shared-memory file, which SQLite cannot make in a
// folder that may not be written. With no log beside it everything is in the file itself, and it
// is read as it stands.
std::unique_ptr<Database> OpenChecked(const std::string& path) {
  auto db = std::make_unique<Database>(path, Database::Mode::kReadOnly);
  try {
    CheckExisting(*db);
    return db;
  } catch (const IndexError&) {
    const int code = PrimaryCode(*db);
    if ((code != SQLITE_CANTOPEN && code != SQLITE_READONLY) || Exists(path + "-wal")) throw;
  }
  db = std::make_unique<Database>(path, Database::Mode::kReadOnlyImmutable);
  CheckExisting(*db);
  return db;
}

void Assign(const Statement& row, int column, std::string& out) { out.assign(row.View(column)); }

void Assign(const Statement& row, int column, std::optional<std::string>& out) {
  if (row.IsNull(column)) {
    out.reset();
  } else if (out) {
    out->assign(row.View(column));
  } else {
    out.emplace(row.View(column));
  }
}

// A count from a file that may hold anything: never below zero.
std::uint64_t Count(const Statement& row, int column) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, row.Int(column)));
}

}  // namespace

IndexReader::IndexReader(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) Refuse(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) Refuse("not a regular file");
  db_ = OpenChecked(path);
  sqlite3_busy_timeout(db_->handle(), 5000);
  try {
    if (db_->Number("PRAGMA user_version") == 0) Refuse("not a diskcat index (it holds nothing: its making was cut short)");
    // One read transaction: every row from the same snapshot, whatever a scan commits meanwhile.
    db_->Execute("BEGIN");
    diskettes_ = std::make_unique<Statement>(db_->handle(), kDiskettes);
    entries_ = std::make_unique<Statement>(db_->handle(), kEntries);
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
}

IndexReader::~IndexReader() {
  // The statements go before the connection they belong to.
  entries_.reset();
  diskettes_.reset();
  if (db_) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool IndexReader::NextDiskette(IndexDiskette& d) {
  const Statement& row = *diskettes_;
  try {
    entries_->Reset();
    entries_open_ = false;
    if (!diskettes_->Step()) return false;
    d.image_id = row.Int(0);
    Assign(row, 1, d.image_path);
    Assign(row, 2, d.member);
    Assign(row, 3, d.volume_name);
    Assign(row, 4, d.listing);
    Assign(row, 5, d.outcome);
    Assign(row, 6, d.sectors_sha256);
    d.missing = row.Int(7) != 0;
    d.has_file_system = row.Int(8) != 0;
    Assign(row, 9, d.label);
    Assign(row, 10, d.serial);
    Assign(row, 11, d.file_system);
    d.bytes_used = Count(row, 12);
    d.bytes_free = Count(row, 13);
    d.unreadable_count = Count(row, 14);
    Assign(row, 15, d.unreadable_sectors);
    entries_->Bind(d.image_id);
    entries_open_ = true;
    return true;
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
}

bool IndexReader::NextEntry(IndexEntry& e) {
  if (!NextListedEntry(e)) return false;
  ReadContents(e);
  return true;
}

bool IndexReader::NextListedEntry(IndexEntry& e) {
  if (!entries_open_) return false;
  const Statement& row = *entries_;
  try {
    if (!entries_->Step()) {
      entries_open_ = false;
      return false;
    }
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
  Assign(row, 0, e.directory);
  Assign(row, 1, e.short_name);
  Assign(row, 2, e.long_name);
  e.attributes = static_cast<std::uint8_t>(row.Int(3));
  e.is_directory = row.Int(4) != 0;
  e.is_volume_label = row.Int(5) != 0;
  e.deleted = row.Int(6) != 0;
  e.recovered = row.Int(7) != 0;
  e.size = Count(row, 8);
  Assign(row, 9, e.modified);
  return true;
}

void IndexReader::ReadContents(IndexEntry& e) const {
  const Statement& row = *entries_;
  Assign(row, 10, e.crc32);
  Assign(row, 11, e.md5);
  Assign(row, 12, e.sha1);
  Assign(row, 13, e.sha256);
  Assign(row, 14, e.type);
  Assign(row, 15, e.damaged_sectors);
  Assign(row, 16, e.chain_faults);
}

}  // namespace diskcat::index
