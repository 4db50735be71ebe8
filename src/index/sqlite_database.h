#pragma once
// One SQLite connection and its prepared statements, made once and reused. A failing call
// throws IndexError with SQLite's own words.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "posix/error.h"

namespace diskcat::index {

// What is wrong with an index, without its name (the caller names it). A failed call keeps its
// error, for the program to word: error() is ok otherwise.
class IndexError : public std::runtime_error {
 public:
  explicit IndexError(const std::string& message) : std::runtime_error(message) {}
  explicit IndexError(const posix::Error& error) : std::runtime_error(error.Reason()), error_(error) {}
  const posix::Error& error() const { return error_; }

 private:
  posix::Error error_;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds in order from the first parameter after a Reset.
  Statement& Bind(std::int64_t value);
  Statement& Bind(std::string_view text);
  Statement& Bind(const std::string& text) { return Bind(std::string_view(text)); }
  Statement& Bind(const char* text) { return Bind(std::string_view(text)); }
  Statement& Bind(const std::optional<std::string>& text);
  Statement& BindNull();
  Statement& BindBlob(std::string_view bytes);
  // True while a row is there to read.
  bool Step();
  // Runs a statement that returns no rows, then resets it.
  void Run();
  void Reset();

  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const;
  // The column's text, valid until the next Step or Reset.
  std::string_view View(int column) const;
  // The column's bytes as they are stored, valid as long as View's.
  std::string_view Blob(int column) const;
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int next_ = 1;
};

class Database {
 public:
  // Opens (kCreate: creates when missing) the database at `path`. kReadOnly never writes the
  // file; kReadOnlyImmutable also takes no lock and reads no write-ahead log, for a database in a
  // folder that cannot be written, where SQLite cannot make the log's shared-memory file.
  enum class Mode { kReadWrite, kCreate, kReadOnly, kReadOnlyImmutable };
  Database(const std::string& path, Mode mode);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Execute(std::string_view sql);
  // The first column of the first row of `sql`.
  std::int64_t Number(std::string_view sql);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// SQLite's message for the last failure on `db`, with its code's name.
[[noreturn]] void ThrowLast(sqlite3* db);

}  // namespace diskcat::index
