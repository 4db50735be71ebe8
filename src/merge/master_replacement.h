#pragma once
// Replaces the master catalogue so that it is never half-written, whatever kills the program or
// however the power fails: the new master is written to a temporary file beside it and renamed
// over it once synced, after the old master was copied whole to its backup (an independent copy,
// so that a later append to MASTER never reaches the backup). A backup never replaces an older
// one: MASTER.bak, then MASTER.bak.2, MASTER.bak.3, ...

#include <sys/stat.h>

#include <optional>
#include <string>

#include "posix/atomic_replace.h"

namespace diskcat::merge {

class MasterReplacement {
 public:
  // Creates the temporary file beside `master` (the file a symbolic link names, when `master` is
  // one); the caller holds the master's lock. `existing` is the old master's status, absent when
  // there is none yet. Throws std::system_error, leaving nothing behind.
  MasterReplacement(const std::string& master, const std::optional<struct stat>& existing);
  MasterReplacement(const MasterReplacement&) = delete;
  MasterReplacement& operator=(const MasterReplacement&) = delete;

  int fd() const { return replace_.fd(); }
  // Keeps the old master as a backup, then puts the new one in place, durably. Returns the
  // backup's name ("" when there was no old master). Throws std::system_error, leaving the old
  // master as it was.
  std::string Commit();

 private:
  std::string KeepBackup();
  // The old master's owner and group where this user may give them; throws std::system_error.
  void KeepOwner(const struct stat& existing);

  std::string target_;
  std::optional<struct stat> existing_;
  posix::AtomicReplace replace_;
};

}  // namespace diskcat::merge
