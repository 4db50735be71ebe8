/*
 * Wraps SQLite's C interface so that failures become IndexError and handles are released by
 * destructors. A Statement is bound left to right, then either stepped row by row or finished with
 * Run, which readies it for the next use.
 */
#include "index/sqlite_database.h"

#include <cctype>

namespace diskcat::index {

// Call it right after the failure, before another call on the connection replaces the error. It
// always throws, so Step can end on it.
void ThrowLast(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db);
  throw IndexError(std::string(sqlite3_errmsg(db)) + " (" + sqlite3_errstr(code) + ")");
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // The persistent flag tells SQLite that the statement will be kept and reused. Only the first
  // statement in `sql` is compiled.
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
      SQLITE_OK) {
    ThrowLast(db);
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::Bind(std::int64_t value) {
  if (sqlite3_bind_int64(statement_, next_++, value) != SQLITE_OK) ThrowLast(db_);
  return *this;
}

Statement& Statement::Bind(std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before the
  // step.
  if (sqlite3_bind_text(statement_, next_++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    ThrowLast(db_);
  }
  return *this;
}

Statement& Statement::Bind(const std::optional<std::string>& text) {
  return text ? Bind(std::string_view(*text)) : BindNull();
}

Statement& Statement::BindNull() {
  if (sqlite3_bind_null(statement_, next_++) != SQLITE_OK) ThrowLast(db_);
  return *this;
}

Statement& Statement::BindBlob(std::string_view bytes) {
  if (sqlite3_bind_blob64(statement_, next_++, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) ThrowLast(db_);
  return *this;
}

bool Statement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  ThrowLast(db_);
}

void Statement::Run() {
  Step();
  Reset();
}

// sqlite3_reset keeps the bound values, so they are cleared apart; parameters count from 1.
void Statement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  next_ = 1;
}

std::string Statement::Text(int column) const { return std::string(View(column)); }

// NULL and "" both give an empty view; ask IsNull to tell them apart. The view ends with the next
// step or reset. The text is fetched before its length, since the conversion may change the
// length.
std::string_view Statement::View(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return text == nullptr ? std::string_view() : std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::string_view Statement::Blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  return bytes == nullptr ? std::string_view() : std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

namespace {

// `path` as a "file:" URI with immutable=1; every byte but the unreserved ones escaped, so that no
// name can add a parameter.
std::string ImmutableUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // Unsigned, because isalnum is undefined for negative values. "/a b?.db" becomes
  // "file:/a%20b%3F.db?immutable=1".
  for (const unsigned char c : path) {
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

Database::Database(const std::string& path, Mode mode) {
  // No mutex: a connection and its statements must not be used by two threads at once.
  int flags = SQLITE_OPEN_NOMUTEX;
  std::string name = path;
  switch (mode) {
    case Mode::kReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::kCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::kReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::kReadOnlyImmutable:
      flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      name = ImmutableUri(path);
      break;
  }
  if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle, which has to be closed, and the message is copied
    // before that.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw IndexError(message);
  }
  sqlite3_extended_result_codes(db_, 1);
}

// With close_v2 a connection whose statements are not yet finalized closes after the last of them.
Database::~Database() { sqlite3_close_v2(db_); }

// Runs all statements in `sql` and drops their rows. If one fails, those before it stand unless
// the caller holds a transaction, as Migrate does.
void Database::Execute(std::string_view sql) {
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ThrowLast(db_);
}

// The first column of the first row, or 0 when there is no row.
std::int64_t Database::Number(std::string_view sql) {
  Statement statement(db_, sql);
  return statement.Step() ? statement.Int(0) : 0;
}

}  // namespace diskcat::index
