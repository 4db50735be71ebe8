#pragma once
// The members of an archive, one at a time, from an archive reader (archive_reader_process.h)
// that reads it in the sandbox, within the archive's budget. What the reader sends is checked as
// if hostile.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "posix/sandbox.h"
#include "posix/unique_fd.h"
#include "scan/archive_budget.h"

namespace diskcat::scan {

class ArchiveMembers {
 public:
  // Starts the reader on the open file `archive_fd` (kept by the caller).
  ArchiveMembers(int archive_fd, const ArchiveBudget& budget);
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
  bool ReadExactly(void* out, std::size_t length);
  std::string Stopped();

  ArchiveBudget budget_;
  posix::UniqueFd from_reader_;
  std::unique_ptr<posix::SandboxProcess> reader_;
  std::chrono::steady_clock::duration waited_{};
  int start_error_ = 0;
  bool output_ended_ = false;
  bool over_ = false;
};

}  // namespace diskcat::scan
