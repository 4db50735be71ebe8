#include "index/index_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "index/index_schema.h"

namespace diskcat::index {
namespace {

constexpr const char* kDiskettes =
    "SELECT i.id, i.path, i.member, i.volume_name, i.listing, i.outcome, i.sectors_sha256, i.missing, "
    "d.image_id IS NOT NULL, d.label, d.serial, d.file_system, d.bytes_used, d.bytes_free, d.unreadable_count, "
    "d.unreadable_sectors FROM images i LEFT JOIN diskettes d ON d.image_id = i.id "
    "WHERE i.volume_name IS NOT NULL ORDER BY i.path, i.member";
// An image's entries are written together, so their ids are one run: read as a range of the
// table, in order, rather than looked up one by one through the index of images. The '+' keeps
// the planner on the range.
constexpr const char* kEntriesOfImage =
    " FROM entries WHERE id >= (SELECT min(id) FROM entries WHERE image_id = ?1) "
    "AND id <= (SELECT max(id) FROM entries WHERE image_id = ?1) AND +image_id = ?1 ORDER BY id";
constexpr const char* kListedColumns =
    "SELECT directory, short_name, long_name, attributes, is_directory, is_volume_label, deleted, recovered, size, "
    "modified, id";
// SQLite computes every column a statement names for each row it steps to: a search by names
// steps without the contents, and reads them by id for the entries it keeps.
constexpr const char* kContentColumns = ", crc32, md5, sha1, sha256, type, damaged_sectors, chain_faults";
constexpr const char* kContents =
    "SELECT crc32, md5, sha1, sha256, type, damaged_sectors, chain_faults FROM entries WHERE id = ?";


int PrimaryCode(const Database& db) { return sqlite3_errcode(db.handle()) & 0xFF; }

// SQLite's words for a file that is damaged, said the way the writer says them.
[[noreturn]] void Rethrow(const Database& db, const IndexError& error) {
  const int code = PrimaryCode(db);
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) throw IndexError(std::string("damaged: ") + error.what());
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

// Readers run side by side on several threads, each with a connection of its own: SQLite's count
// of the memory it holds would make every allocation take one lock that all of them share.
static void ConfigureOnce() {
  static std::once_flag once;
  std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

IndexReader::IndexReader(const std::string& path) {
  ConfigureOnce();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw IndexError(posix::ErrorOf(errno, path));
  if (!S_ISREG(info.st_mode)) throw IndexError("not a regular file");
  db_ = OpenChecked(path);
  sqlite3_busy_timeout(db_->handle(), 5000);
  try {
    const std::int64_t version = db_->Number("PRAGMA user_version");
    if (version == 0) throw IndexError("not a diskcat index (it holds nothing: its making was cut short)");
    // One read transaction: every row from the same snapshot, whatever a scan commits meanwhile.
    db_->Execute("BEGIN");
    diskettes_ = std::make_unique<Statement>(db_->handle(), kDiskettes);
    entries_ = std::make_unique<Statement>(db_->handle(), std::string(kListedColumns) + kContentColumns + kEntriesOfImage);
    listed_ = std::make_unique<Statement>(db_->handle(), std::string(kListedColumns) + kEntriesOfImage);
    contents_ = std::make_unique<Statement>(db_->handle(), kContents);
    if (version >= 2) names_ = std::make_unique<Statement>(db_->handle(), "SELECT names FROM entry_names WHERE image_id = ?");
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
}

IndexReader::~IndexReader() {
  // The statements go before the connection they belong to.
  names_.reset();
  contents_.reset();
  listed_.reset();
  entries_.reset();
  diskettes_.reset();
  if (db_) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void IndexReader::CallNameFilter(sqlite3_context* context, int, sqlite3_value** values) {
  const auto* reader = static_cast<const IndexReader*>(sqlite3_user_data(context));
  const auto text = [&](int at) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(values[at]));
    return bytes == nullptr ? std::string_view() : std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(values[at])));
  };
  sqlite3_result_int(context, reader->name_filter_(text(0), text(1)) ? 1 : 0);
}

std::vector<IndexReader::DisketteKey> IndexReader::DisketteStarts(std::uint64_t every) {
  std::vector<DisketteKey> starts;
  try {
    // From the index of paths alone: images catalogued under no name are counted too, so a part
    // may hold fewer diskettes than `every`, never more.
    Statement keys(db_->handle(), "SELECT path, member FROM images ORDER BY path, member");
    for (std::uint64_t at = 0; keys.Step(); ++at) {
      if (at % std::max<std::uint64_t>(1, every) == 0) starts.emplace_back(keys.Text(0), keys.Text(1));
    }
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
  return starts;
}

void IndexReader::LimitDiskettes(const DisketteKey& first, const std::optional<DisketteKey>& end) {
  std::string sql = kDiskettes;
  sql.insert(sql.rfind(" ORDER BY"), end ? " AND (i.path, i.member) >= (?, ?) AND (i.path, i.member) < (?, ?)"
                                         : " AND (i.path, i.member) >= (?, ?)");
  try {
    diskettes_ = std::make_unique<Statement>(db_->handle(), sql);
    diskettes_->Bind(first.first).Bind(first.second);
    if (end) diskettes_->Bind(end->first).Bind(end->second);
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
}

void IndexReader::FilterNames(NameFilter filter) {
  name_filter_ = std::move(filter);
  if (sqlite3_create_function_v2(db_->handle(), "diskcat_wanted_name", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                                 &IndexReader::CallNameFilter, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ThrowLast(db_->handle());
  }
  std::string sql = std::string(kListedColumns) + kEntriesOfImage;
  sql.insert(sql.rfind(" ORDER BY"), " AND diskcat_wanted_name(short_name, coalesce(long_name, ''))");
  listed_ = std::make_unique<Statement>(db_->handle(), sql);
}

bool IndexReader::NextDiskette(IndexDiskette& d) {
  const Statement& row = *diskettes_;
  try {
    entries_->Reset();
    listed_->Reset();
    entries_open_ = listed_open_ = false;
    if (!diskettes_->Step()) return false;
    d.image_id = image_id_ = row.Int(0);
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
    listed_->Bind(d.image_id);
    entries_open_ = listed_open_ = true;
    return true;
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
}

bool IndexReader::NextEntry(IndexEntry& e) {
  if (!Step(*entries_, entries_open_)) return false;
  ReadListed(*entries_, e);
  ReadContentsFrom(*entries_, 11, e);
  return true;
}

bool IndexReader::NextListedEntry(IndexEntry& e) {
  if (!Step(*listed_, listed_open_)) return false;
  ReadListed(*listed_, e);
  return true;
}

void IndexReader::ReadContents(IndexEntry& e) {
  try {
    contents_->Reset();
    contents_->Bind(e.id);
    if (contents_->Step()) ReadContentsFrom(*contents_, 0, e);
    contents_->Reset();
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
}

std::optional<std::string_view> IndexReader::EntryNames() {
  if (!names_) return std::nullopt;
  try {
    names_->Reset();
    names_->Bind(image_id_);
    if (!names_->Step() || names_->IsNull(0)) return std::nullopt;
    return names_->Blob(0);
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
}

bool IndexReader::Step(Statement& statement, bool& open) {
  if (!open) return false;
  try {
    if (statement.Step()) return true;
  } catch (const IndexError& error) {
    Rethrow(*db_, error);
  }
  open = false;
  return false;
}

void IndexReader::ReadListed(const Statement& row, IndexEntry& e) {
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
  e.id = row.Int(10);
}

void IndexReader::ReadContentsFrom(const Statement& row, int first, IndexEntry& e) {
  Assign(row, first, e.crc32);
  Assign(row, first + 1, e.md5);
  Assign(row, first + 2, e.sha1);
  Assign(row, first + 3, e.sha256);
  Assign(row, first + 4, e.type);
  Assign(row, first + 5, e.damaged_sectors);
  Assign(row, first + 6, e.chain_faults);
}

}  // namespace diskcat::index
