#pragma once
// One merge of a master catalogue at a time. Two merges that both read MASTER and both rename
// their result over it would lose the first one's update, so a merge holds an exclusive flock
// from its first read of MASTER until after its rename: on MASTER itself, or, while there is no
// MASTER yet, on its directory. The lock dies with its holder and leaves no file behind.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "posix/unique_fd.h"

namespace diskcat::merge {

// Another merge of the same master holds the lock.
class MasterBusy : public std::runtime_error {
 public:
  MasterBusy() : std::runtime_error("another merge is running") {}
};

class MasterLock {
 public:
  enum class Missing { kRefuse, kAllow };
  enum class Lock { kExclusive, kNone };  // kNone: only reads (a dry run)

  // Opens MASTER through the catalogue door (an unfinished append to it settled first) and locks
  // it. Throws MasterBusy when another merge holds the lock, and posix::Failure naming MASTER or
  // its directory otherwise: ENOENT at MASTER for a missing MASTER (unless allowed), the catalogue
  // door's refusal when it is there but no catalogue file to merge into, or the call that failed.
  MasterLock(const std::string& master, Missing missing, Lock lock);
  MasterLock(const MasterLock&) = delete;
  MasterLock& operator=(const MasterLock&) = delete;

  int master_fd() const { return master_fd_.get(); }  // -1: there is no MASTER yet
  const std::optional<struct stat>& status() const { return status_; }
  // How many of MASTER's bytes count (all, unless an append to it has not finished), and what
  // to say about that on standard error.
  std::uint64_t end() const { return end_; }
  const std::string& notice() const { return notice_; }

 private:
  bool OpenMaster(const std::string& master, Missing missing, Lock lock);
  bool LockDirectory(const std::string& master, Lock lock);

  posix::UniqueFd master_fd_, directory_fd_;
  std::optional<struct stat> status_;
  std::uint64_t end_ = 0;
  std::string notice_;
};

}  // namespace diskcat::merge
