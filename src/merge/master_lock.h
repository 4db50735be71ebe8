#pragma once
// One merge of a master catalogue at a time. Two merges that both read MASTER and both rename
// their result over it would lose the first one's update, so a merge holds an exclusive flock
// from its first read of MASTER until after its rename: on MASTER itself, or, while there is no
// MASTER yet, on its directory. The lock dies with its holder and leaves no file behind.

#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "posix/unique_fd.h"

namespace diskcat {

// Another merge of the same master holds the lock.
class MasterBusy : public std::runtime_error {
 public:
  MasterBusy() : std::runtime_error("another merge is running") {}
};

class MasterLock {
 public:
  enum class Missing { kRefuse, kAllow };
  enum class Lock { kExclusive, kNone };  // kNone: only reads (a dry run)

  // Opens MASTER for reading and locks it. Throws MasterBusy when another merge holds the lock,
  // std::system_error when MASTER cannot be opened (ENOENT for a missing one, unless allowed).
  MasterLock(const std::string& master, Missing missing, Lock lock);
  MasterLock(const MasterLock&) = delete;
  MasterLock& operator=(const MasterLock&) = delete;

  int master_fd() const { return master_fd_.get(); }  // -1: there is no MASTER yet
  const std::optional<struct stat>& status() const { return status_; }

 private:
  bool OpenMaster(const std::string& master, Missing missing, Lock lock);
  bool LockDirectory(const std::string& master, Lock lock);

  posix::UniqueFd master_fd_, directory_fd_;
  std::optional<struct stat> status_;
};

}  // namespace diskcat
