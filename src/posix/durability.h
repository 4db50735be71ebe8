#pragma once
// The points at which bytes and names reach the disk. Everything that must survive a power
// failure syncs through here, so that a test can stand in a file system that forgets whatever
// was never synced, cut the power after any sync, and check what is left.

#include <string>

#include "posix/error.h"

namespace diskcat::posix {

class Durability {
 public:
  virtual ~Durability() = default;
  // The system calls themselves, as a test stands them in: 0 or the errno. Everyone else syncs
  // through the functions below.
  // fsync and fdatasync of an open file.
  virtual int SyncFile(int fd) = 0;
  virtual int SyncFileData(int fd) = 0;
  // fsync of a directory, which makes the names created, renamed or removed in it durable.
  virtual int SyncDirectory(const std::string& directory) = 0;
};

// The kernel's: the real syncs.
Durability& KernelDurability();
// What the syncs of this process go through (the kernel's, unless a test stood in another).
Durability& CurrentDurability();

// For tests: `stand_in` takes the syncs of this process while the override lives.
class DurabilityOverride {
 public:
  explicit DurabilityOverride(Durability& stand_in);
  ~DurabilityOverride();
  DurabilityOverride(const DurabilityOverride&) = delete;
  DurabilityOverride& operator=(const DurabilityOverride&) = delete;

 private:
  Durability* previous_;
};

// The syncs of this process, as errors.
inline Error SyncFile(int fd) { return ErrorOf(CurrentDurability().SyncFile(fd)); }
inline Error SyncFileData(int fd) { return ErrorOf(CurrentDurability().SyncFileData(fd)); }

}  // namespace diskcat::posix
