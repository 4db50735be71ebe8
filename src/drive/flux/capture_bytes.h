#pragma once
// The bytes of a capture file, read where the container points: from an open file (never read
// whole, so a capture of any size costs only the tracks read) or from memory (an archive's member).

#include <cstdint>
#include <memory>
#include <vector>

#include "posix/unique_fd.h"

namespace diskcat::drive::flux {

class CaptureBytes {
 public:
  virtual ~CaptureBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // The bytes at [offset, offset + length), cut short where the file ends (empty past it).
  // Throws DriveError when the file cannot be read.
  virtual std::vector<std::uint8_t> ReadAt(std::uint64_t offset, std::uint64_t length) = 0;
};

std::unique_ptr<CaptureBytes> CaptureFromFile(posix::UniqueFd fd, std::uint64_t size);
std::unique_ptr<CaptureBytes> CaptureFromMemory(std::vector<std::uint8_t> bytes);

}  // namespace diskcat::drive::flux
