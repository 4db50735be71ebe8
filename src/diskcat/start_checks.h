#pragma once
// What must hold before a run takes over the screen. Each check answers nothing when all is well,
// or the one line for standard error that says what is wrong and what to do; a refused start has
// changed no file.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix/directory_lock.h"

namespace diskcat::cataloguer {

using Refusal = std::optional<std::string>;

// The text printed for --help, and for a start without a name.
std::string_view Usage();

// Exactly one argument: none gives the usage, more than one a hint to quote a name with blanks.
Refusal CheckArgumentCount(const std::vector<std::string>& arguments);

// The master catalogue, found through the command `tail` as the run will open it and named in the
// message as `typed`: an existing, readable regular file that is none of the working files.
// Opening it does not wait on a FIFO.
Refusal CheckMasterCatalogue(const std::string& typed, const std::string& tail);

// The run creates and renames files in the current directory.
Refusal CheckCurrentDirectoryWritable();

// The working files and backups that exist are regular files, so that opening one neither blocks
// nor fails part way through the run.
Refusal CheckWorkingFilesAreFiles();

// The command interpreter at `path` exists and may be run.
Refusal CheckInterpreter(const std::string& path);

// Takes `lock` on the current directory for the run; refused while another run holds it.
Refusal LockCurrentDirectory(posix::DirectoryLock& lock);

// The earlier catalogue can be kept: when the output catalogue will not be empty once an
// unfinished append to it is undone, a backup name is free. Looks only, so that a start refused
// for want of a name has not undone that append yet.
Refusal CheckBackupCanBeMade();

// The master as the run may read it: whole, or only up to `end` when an append to it that this
// user may not undo has not finished.
struct MasterAsRead {
  bool limited = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t end = 0;
  std::string notice;  // for standard error, when not empty: why only part of it is read
};

// Settles, through the catalogue door, an append to the run's catalogue or to the master (named
// by its command tail) that a kill cut short, so that the run never reads a half-written tail.
// A master this user may not write is left as it is and read only up to its unfinished append,
// as `master` then says. Changes files: only once every check that may refuse has passed.
Refusal SettleStartCatalogues(const std::string& tail, MasterAsRead& master);

// Keeps a non-empty output catalogue of an earlier run under the first free backup name, then
// makes the run's (empty) catalogue if it is not there. Refused, with the catalogue left where it
// was, when the backup cannot be made.
Refusal KeepEarlierCatalogue();

}  // namespace diskcat::cataloguer
