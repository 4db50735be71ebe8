#include "catalogue/append_rollback.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/atomic_replace.h"
#include "posix/durability.h"
#include "posix/error.h"
#include "posix/path_parts.h"
#include "posix/read.h"
#include "posix/unique_fd.h"
#include "posix/write_all.h"

namespace diskcat::catalogue {
namespace {

constexpr std::string_view kMagic = "DSKCATRB";
constexpr char kEndOfFileMark = 26;  // Ctrl-Z
// Magic, device, inode, length (8 bytes each), the Ctrl-Z flag, the checksum (4 bytes).
constexpr std::size_t kRecordSize = 8 + 3 * 8 + 1 + 4;

void PutU64(std::string& bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint64_t GetU64(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// FNV-1a: enough to tell a whole record from damaged or foreign bytes.
std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return hash;
}

// The record's bytes; empty with `err` set when it cannot be read, or EWOULDBLOCK when the append
// it belongs to is still under way.
std::optional<std::string> ReadRecordFile(const std::string& record_path, int& err) {
  const posix::UniqueFd fd(::open(record_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd || ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
    err = errno;
    return std::nullopt;
  }
  std::string bytes(kRecordSize + 1, '\0');
  const ssize_t got = posix::ReadFullAt(fd.get(), bytes.data(), bytes.size(), 0);
  err = got < 0 ? errno : 0;
  if (got < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

// Why `record` cannot be applied to the file `info` describes, or empty when it fits.
std::optional<std::string> MismatchOf(const AppendRollback& record, const struct stat& info) {
  const bool same_file = record.device == static_cast<std::uint64_t>(info.st_dev) &&
                         record.inode == static_cast<std::uint64_t>(info.st_ino);
  if (!same_file) {
    return std::string("belongs to another file");
  }
  if (record.original_length > static_cast<std::uint64_t>(info.st_size)) {
    return std::string("gives an old length beyond the end of the file");
  }
  if (record.removed_end_mark && record.original_length == 0) return std::string("is damaged");
  return std::nullopt;
}

// A record that does not fit its file: no errno stands for that, EINVAL comes nearest.
posix::Error Problem(std::string_view path, const std::string& reason) {
  return posix::ErrorWithReason(EINVAL, std::string(path),
                                "the record of an unfinished append, " + RollbackRecordPath(path) + ", " + reason +
                                    "; it was not applied (check the file, then remove the record)");
}

posix::Error Failure(std::string_view path, int err) {
  return posix::ErrorWithReason(err, std::string(path), "cannot undo an unfinished append: " + posix::ErrorOf(err).Reason());
}

}  // namespace

std::string RollbackRecordPath(std::string_view path) {
  const std::string name = "." + std::string(posix::BaseNameOf(path)) + ".rollback";
  return path.find('/') == std::string_view::npos ? name : posix::DirectoryOf(path) + "/" + name;
}

void RemoveUnplacedRecords(std::string_view path) {
  const std::string record = RollbackRecordPath(path);
  posix::RemoveReplaceLeftovers(record);
  // The name earlier versions wrote a record under before renaming it into place.
  ::unlink((record + "-new").c_str());
}

std::string EncodeRollback(const AppendRollback& record) {
  std::string bytes(kMagic);
  PutU64(bytes, record.device);
  PutU64(bytes, record.inode);
  PutU64(bytes, record.original_length);
  bytes.push_back(record.removed_end_mark ? 1 : 0);
  const std::uint32_t sum = Checksum(bytes);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(sum >> (8 * i)));
  return bytes;
}

std::optional<AppendRollback> DecodeRollback(std::string_view bytes) {
  if (bytes.size() != kRecordSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  std::uint32_t sum = 0;
  for (int i = 3; i >= 0; --i) sum = sum << 8 | static_cast<std::uint8_t>(bytes[kRecordSize - 4 + i]);
  if (sum != Checksum(bytes.substr(0, kRecordSize - 4))) return std::nullopt;
  const char flag = bytes[kRecordSize - 5];
  if (flag != 0 && flag != 1) return std::nullopt;
  return AppendRollback{GetU64(bytes, 8), GetU64(bytes, 16), GetU64(bytes, 24), flag == 1};
}

int WriteRollbackRecord(std::string_view path, const AppendRollback& record, int& held_fd) {
  // Whoever may read the catalogue may read its record, so that a reader that may not write the
  // file still learns where the append began. Only its owner may change it.
  struct stat catalogue;
  const mode_t readers = ::stat(std::string(path).c_str(), &catalogue) == 0 ? catalogue.st_mode & (S_IRGRP | S_IROTH) : 0;
  posix::AtomicReplace replace;
  int err = replace.Begin(RollbackRecordPath(path), 0600 | readers).code();
  if (err == 0) err = ::flock(replace.fd(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  if (err == 0) err = posix::WriteAll(replace.fd(), EncodeRollback(record)).code();
  if (err == 0) err = replace.Commit().code();
  if (err != 0) return err;
  held_fd = replace.Release().release();
  return 0;
}

int RemoveRollbackRecord(std::string_view path) {
  if (::unlink(RollbackRecordPath(path).c_str()) != 0) return errno;
  return posix::SyncDirectoryOf(path).code();
}

int UndoAppend(int fd, std::uint64_t original_length, bool removed_end_mark) {
  if (::ftruncate(fd, static_cast<off_t>(original_length)) != 0) return errno;
  if (removed_end_mark) {
    const ssize_t put = ::pwrite(fd, &kEndOfFileMark, 1, static_cast<off_t>(original_length - 1));
    if (put != 1) return put < 0 ? errno : EIO;
  }
  // The sync itself, which a signal handler may call.
  return posix::CurrentDurability().SyncFile(fd);
}

int ApplyRollback(int fd, const AppendRollback& record) {
  return UndoAppend(fd, record.original_length, record.removed_end_mark);
}

std::optional<PendingAppend> FindPendingAppend(std::string_view path, const struct stat& opened) {
  const posix::UniqueFd fd(::open(RollbackRecordPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  PendingAppend pending;
  struct stat info;
  if (!fd || ::fstat(fd.get(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    pending.unreadable = posix::ErrorOf(errno).Reason();
    return pending;
  }
  std::string bytes(kRecordSize + 1, '\0');
  const ssize_t got = S_ISREG(info.st_mode) ? posix::ReadFullAt(fd.get(), bytes.data(), bytes.size(), 0) : -1;
  if (got < 0) pending.unreadable = S_ISREG(info.st_mode) ? posix::ErrorOf(errno).Reason() : "not a regular file";
  const std::optional<AppendRollback> record =
      got < 0 ? std::nullopt : DecodeRollback(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
  if (!record && pending.unreadable.empty()) pending.unreadable = "it is damaged or not a rollback record";
  if (!record) {
  } else if (const auto mismatch = MismatchOf(*record, opened)) {
    pending.problem = *mismatch;
  } else {
    pending.readable_end = record->original_length - (record->removed_end_mark ? 1 : 0);
    pending.settled_length = record->original_length;
  }
  pending.under_way = ::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  return pending;
}

namespace {

// The record of an unfinished append to `path` that fits the file, open for writing in `fd`; or
// nothing to undo (`record` empty); or why it cannot be undone. Changes nothing.
posix::Error Examine(std::string_view path, posix::UniqueFd& fd, std::optional<AppendRollback>& record) {
  int err = 0;
  const std::optional<std::string> bytes = ReadRecordFile(RollbackRecordPath(path), err);
  if (!bytes && err == EWOULDBLOCK) return posix::ErrorWithReason(err, std::string(path), "another process is appending to it");
  if (!bytes) return err == ENOENT ? posix::Error() : Failure(path, err);
  const std::optional<AppendRollback> decoded = DecodeRollback(*bytes);
  if (!decoded) return Problem(path, "is damaged or not a rollback record");
  // A record only ever describes the file under its own name, never one a link planted there leads to.
  fd.reset(::open(std::string(path).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return errno == ENOENT ? Problem(path, "belongs to a file that is gone") : Failure(path, errno);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return Failure(path, errno);
  if (const auto mismatch = MismatchOf(*decoded, info)) return Problem(path, *mismatch);
  record = decoded;
  return {};
}

}  // namespace

posix::Error CheckUnfinishedAppend(std::string_view path) {
  posix::UniqueFd fd;
  std::optional<AppendRollback> record;
  return Examine(path, fd, record);
}

posix::Error RollBackUnfinishedAppend(std::string_view path) {
  // A record not yet under its own name was never in force: no byte is appended before it is.
  RemoveUnplacedRecords(path);
  posix::UniqueFd fd;
  std::optional<AppendRollback> record;
  if (posix::Error problem = Examine(path, fd, record); !problem.ok()) return problem;
  if (!record) return {};
  if (const int err = ApplyRollback(fd.get(), *record)) return Failure(path, err);
  if (const int err = RemoveRollbackRecord(path)) return Failure(path, err);
  return {};
}

}  // namespace diskcat::catalogue
