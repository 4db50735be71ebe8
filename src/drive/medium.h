#pragma once
// What holds a FAT volume: a block device, an image file, or bytes in memory (tests, fuzzing).
// Every read is checked against the medium's size first; a read outside it throws
// DriveError(kSectorNotFound), a failing read DriveError of its cause.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace diskcat::drive {

class Medium {
 public:
  virtual ~Medium() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads `length` bytes at `offset`, which must lie inside the medium.
  std::vector<std::uint8_t> Read(std::uint64_t offset, std::uint64_t length);

 protected:
  // A medium whose reads cost a system call each reads `read_ahead` bytes at once for any
  // shorter read, and serves later reads inside them from memory: the boot sector, the FAT and
  // the root directory of a diskette then take one call.
  explicit Medium(std::uint64_t read_ahead = 0) : read_ahead_(read_ahead) {}
  // Fills `out` (already sized) from `offset`; the range has been checked against Size().
  virtual void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) = 0;

 private:
  bool WindowHolds(std::uint64_t offset, std::uint64_t length) const;

  std::uint64_t read_ahead_;
  std::uint64_t window_start_ = 0;
  std::vector<std::uint8_t> window_;
};

class MemoryMedium : public Medium {
 public:
  explicit MemoryMedium(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

// Opens a block device (read past the kernel's buffer cache) or an image file.
std::unique_ptr<Medium> OpenDrive(const std::string& path);

}  // namespace diskcat::drive
