#pragma once
// The members of an archive, one at a time, from an archive reader process
// (archive_reader_process.h) that reads it. What the process sends is checked as if hostile.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "posix/unique_fd.h"

namespace diskcat::scan {

class ArchiveMembers {
 public:
  // Starts the reader on the open file `archive_fd` (kept by the caller).
  explicit ArchiveMembers(int archive_fd);
  ~ArchiveMembers();
  ArchiveMembers(const ArchiveMembers&) = delete;
  ArchiveMembers& operator=(const ArchiveMembers&) = delete;

  enum class Kind {
    kMember,        // `name`, `bytes`
    kMemberFault,   // `name`, `message`: the member is passed over, being no image
    kMemberDamaged,  // `name`, `message` (maybe empty): the member's bytes cannot be read
    kNotAnArchive,  // the file is to be read as an image
    kArchiveFault,  // `message`: nothing more can be read of the archive
    kEnd,
  };
  struct Record {
    Kind kind = Kind::kEnd;
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // The next record; after kNotAnArchive, kArchiveFault or kEnd there are no more.
  Record Next();

 private:
  Record Fault(std::string message);
  std::string Stopped();

  posix::UniqueFd from_reader_;
  pid_t pid_ = -1;
  int start_error_ = 0;
  bool over_ = false;
};

}  // namespace diskcat::scan
