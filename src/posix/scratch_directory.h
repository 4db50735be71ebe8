#pragma once
// A private directory for the temporary files of work that may be killed before it cleans up
// after itself (a library in a confined child): made under $TMPDIR (or /tmp), and emptied and
// removed by its owner, whatever was left in it.

#include <string>

namespace diskcat::posix {

class ScratchDirectory {
 public:
  // Makes the directory (mode 0700). valid() is false, with errno set, when it cannot be made.
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  // Removes every file left in it, then the directory itself.
  ~ScratchDirectory();

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace diskcat::posix
