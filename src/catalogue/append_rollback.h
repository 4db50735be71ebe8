#pragma once
// The rollback record of an append in place. Before the first byte is appended to a file, a
// record beside it (".NAME.rollback") says which file it is (device and inode), how long it was
// and whether a Ctrl-Z was taken off its end; it is removed once the appended bytes are on the
// disk. A record found later therefore means an append that did not finish, and it is undone:
// the file is cut back to its old length and the Ctrl-Z is put back.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "posix/directory_sync.h"
#include "posix/error.h"

namespace diskcat::catalogue {

struct AppendRollback {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t original_length = 0;
  bool removed_end_mark = false;  // the old last byte was a Ctrl-Z, overwritten by the append
};

// ".NAME.rollback" in the directory of `path`.
std::string RollbackRecordPath(std::string_view path);
// Removes what a writer of a record for `path` killed before the record was in place left
// behind: such a record was never in force.
void RemoveUnplacedRecords(std::string_view path);

// The record's bytes: a magic, the fields, a checksum.
std::string EncodeRollback(const AppendRollback& record);
// Empty when `bytes` is not a whole record with a good checksum.
std::optional<AppendRollback> DecodeRollback(std::string_view bytes);

// Writes the record for `path` and makes it durable (the record synced, renamed into place, the
// directory synced). The record stays locked (flock) through `held_fd` for as long as the append
// runs, so that nobody rolls back an append still under way; the lock dies with its holder.
// Returns 0 or the errno of the failure.
int WriteRollbackRecord(std::string_view path, const AppendRollback& record, int& held_fd);
// Removes the record for `path` and syncs the directory. Returns 0 or the errno.
int RemoveRollbackRecord(std::string_view path);

// The one undo of an append, on the open file `fd`: cut back to `original_length`, the Ctrl-Z
// put back, synced. It allocates nothing and calls only what a signal handler may call, so that
// the handler that ends an append on a signal undoes it with this same function. Returns 0 or
// the errno.
int UndoAppend(int fd, std::uint64_t original_length, bool removed_end_mark);
// UndoAppend of what `record` describes.
int ApplyRollback(int fd, const AppendRollback& record);

// What a reader that may not write a file learns from the record of an unfinished append to it.
struct PendingAppend {
  std::optional<std::uint64_t> readable_end;  // the bytes before the append: all that counts
  std::uint64_t settled_length = 0;            // the file's length once the append is undone
  std::string problem;                         // why the record does not fit (then it is ignored)
  std::string unreadable;                      // why the record cannot be read (or is damaged):
                                               // then nothing tells where the append began
  bool under_way = false;                      // the appending process still holds the record
};
// The record of an unfinished append to `path`, whose open file `opened` describes; empty when
// there is none.
std::optional<PendingAppend> FindPendingAppend(std::string_view path, const struct stat& opened);

// Rolls back an append to `path` that did not finish, if its record is there. A record that
// does not fit the file (bad checksum, another file's device and inode, an old length beyond the
// file's end) is never applied: it is left where it is and the problem returned, as it is when
// the rollback itself fails; the error names `path`. Nothing (no record, or a rollback done)
// returns success.
posix::Error RollBackUnfinishedAppend(std::string_view path);
// The problem RollBackUnfinishedAppend would return before undoing anything, found without
// changing anything: success when there is no record, or one it would apply.
posix::Error CheckUnfinishedAppend(std::string_view path);

}  // namespace diskcat::catalogue
