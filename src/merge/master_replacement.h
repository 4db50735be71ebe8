#pragma once
// Replaces the master catalogue so that it is never half-written, whatever kills the program or
// however the power fails: the new master is written to a temporary file beside it and, once
// synced, takes the master's name. The old master's own file becomes the backup: the two names
// are swapped in one step, so no moment exists in which the backup and MASTER are one file (a
// later append to MASTER never reaches the backup), and the old file is then named as the backup.
// A merge killed between the swap and the naming leaves the old master under the temporary's name,
// which carries the new master's inode number; the next merge names it as the backup. Where the
// file system cannot swap names, or the old master has other names (hard links, which would share
// the backup), the old master is copied whole instead (a reflink where the file system lends one).
// A backup never replaces an older one: MASTER.bak, then MASTER.bak.2, MASTER.bak.3, ...

#include <sys/stat.h>

#include <optional>
#include <string>

#include "posix/atomic_replace.h"

namespace diskcat::merge {

class MasterReplacement {
 public:
  // Creates the temporary file beside `master` (the file a symbolic link names, when `master` is
  // one); the caller holds the master's lock. `existing` is the old master's status, absent when
  // there is none yet. Throws posix::Failure, leaving nothing behind.
  MasterReplacement(const std::string& master, const std::optional<struct stat>& existing);
  MasterReplacement(const MasterReplacement&) = delete;
  MasterReplacement& operator=(const MasterReplacement&) = delete;

  int fd() const { return replace_.fd(); }
  // Keeps the old master as a backup, then puts the new one in place, durably. Returns the
  // backup's name ("" when there was no old master). Throws posix::Failure, leaving the old
  // master as it was.
  std::string Commit();

 private:
  // The old master, swapped out under the temporary's name, named as the backup.
  std::string NameSwappedBackup();
  std::string KeepBackup();
  // The old master's owner and group where this user may give them; throws posix::Failure.
  void KeepOwner(const struct stat& existing);

  std::string target_;
  std::optional<struct stat> existing_;
  posix::AtomicReplace replace_;
};

// Names as the backup the old master that a merge killed after swapping it out left behind, when
// `status` is the master's: returns the backup's name, "" when there is none. Called under the
// master's lock. Throws posix::Failure.
std::string KeepOldMasterLeftBehind(const std::string& master, const struct stat& status);

}  // namespace diskcat::merge
