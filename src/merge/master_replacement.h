#pragma once
// Replaces the master catalogue so that it is never half-written, whatever kills the program:
// the new master is written to a temporary file beside it, synced, and renamed over it, after
// the old master got a second name as its backup (a hard link, so MASTER exists throughout). A
// backup never replaces an older one: MASTER.bak, then MASTER.bak.2, MASTER.bak.3, ...

#include <sys/stat.h>

#include <optional>
#include <string>

#include "posix/unique_fd.h"

namespace diskcat {

class MasterReplacement {
 public:
  // Removes what earlier merges killed before their rename left of their temporary files (the
  // caller holds the master's lock), then creates the temporary file beside `master` (the file a symbolic link names, when `master`
  // is one). `existing` is the old master's status, absent when there is none yet. Throws
  // std::system_error.
  MasterReplacement(const std::string& master, const std::optional<struct stat>& existing);
  // Removes the temporary file unless Commit succeeded.
  ~MasterReplacement();
  MasterReplacement(const MasterReplacement&) = delete;
  MasterReplacement& operator=(const MasterReplacement&) = delete;

  int fd() const { return fd_.get(); }
  // Syncs the new master, keeps the old one as a backup and renames the new one into place,
  // then syncs the directory. Returns the backup's name ("" when there was no old master).
  // Throws std::system_error, leaving the old master as it was.
  std::string Commit();

 private:
  std::string KeepBackup();

  std::string target_, directory_, temporary_;
  bool had_master_;
  posix::UniqueFd fd_;
  bool committed_ = false;
};

}  // namespace diskcat
