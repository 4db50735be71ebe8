#pragma once
// One run per directory: an advisory lock on the directory itself, so that it leaves no file
// behind and goes with its holder, however the holder ends.

#include "posix/error.h"
#include "posix/unique_fd.h"

namespace diskcat::posix {

class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock on `directory` without waiting: success, EWOULDBLOCK when another holder has
  // it, or the error of opening the directory. The descriptor is not passed to programs started
  // later, so a command left running cannot keep the directory locked.
  Error Take(const char* directory);

 private:
  UniqueFd fd_;
};

}  // namespace diskcat::posix
