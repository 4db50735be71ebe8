#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside the target, which
// is synced and renamed over the target only at Commit. Whatever ends the program before that,
// the target keeps its old bytes, and no half-written file takes its place.

#include <string>
#include <string_view>

#include "posix/unique_fd.h"

namespace diskcat::posix {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~ReplacementFile();

  // Creates the temporary file beside `target` (mode 0666 less the umask). Returns 0 or errno.
  int Open(const std::string& target);
  // Appends bytes to the temporary file. Returns 0 or the errno of the first failed write; once
  // a write has failed every later call and Commit return that errno.
  int Write(std::string_view bytes);
  // Syncs the file, renames it over the target and syncs the directory. Returns 0 or errno; on
  // failure the target is as it was.
  int Commit();

 private:
  std::string target_, temporary_;
  UniqueFd fd_;
  int error_ = 0;
  bool committed_ = false;
};

}  // namespace diskcat::posix
