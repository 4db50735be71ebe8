#pragma once
// What holds a FAT volume: a block device, an image file, or bytes in memory (tests, fuzzing).
// Every read and write is checked against the medium's size first; one outside it throws
// DriveError(kSectorNotFound), a failing one DriveError of its cause. Only raw images and devices
// opened for writing can be written; every other medium refuses before changing anything.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "posix/unique_fd.h"

namespace diskcat::drive {

class Medium {
 public:
  virtual ~Medium() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads `length` bytes at `offset`, which must lie inside the medium.
  std::vector<std::uint8_t> Read(std::uint64_t offset, std::uint64_t length);
  // Writes `bytes` at `offset`, which must lie inside the medium. Later reads see them.
  void Write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Makes every write so far durable (on the diskette, or the image file's disk).
  virtual void Sync() {}

 protected:
  // A medium whose reads cost a system call each reads `read_ahead` bytes at once for any
  // shorter read, and serves later reads inside them from memory: the boot sector, the FAT and
  // the root directory of a diskette then take one call.
  explicit Medium(std::uint64_t read_ahead = 0) : read_ahead_(read_ahead) {}
  // A medium whose first bytes were read already (to tell its format): reads inside them are
  // served from memory, and nothing is read again for them. A read that goes on from them, up to
  // kStartBytes, makes them longer by what it lacks: a diskette's FATs and root directory lie
  // just past the start that told its format, and are then read once, and no more of it.
  Medium(std::uint64_t read_ahead, std::vector<std::uint8_t> start) : read_ahead_(read_ahead), start_(std::move(start)) {}
  // Fills `out` (already sized) from `offset`; the range has been checked against Size().
  virtual void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) = 0;
  // Writes a range checked against Size(). This default refuses: the medium is read-only.
  virtual void WriteChecked(std::uint64_t offset, std::span<const std::uint8_t> bytes);

 private:
  bool WindowHolds(std::uint64_t offset, std::uint64_t length) const;
  // Serves a read from the start, made longer when the read goes on from it; false when the
  // read lies elsewhere.
  bool ReadFromStart(std::uint64_t offset, std::uint64_t length, std::uint8_t* out);

  static constexpr std::uint64_t kStartBytes = 64 * 1024;

  std::uint64_t read_ahead_;
  std::vector<std::uint8_t> start_;
  std::uint64_t window_start_ = 0;
  std::vector<std::uint8_t> window_;
};

// Bytes in memory, written in place: tests look at bytes() after a write.
class MemoryMedium : public Medium {
 public:
  explicit MemoryMedium(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override;
  void WriteChecked(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

enum class DriveMode { kRead, kReadWrite };

// Opens a block device (read past the kernel's buffer cache) or an image file. kReadWrite opens
// it for writing as well; one that may not be written throws DriveError(kWriteProtect, kWriting).
std::unique_ptr<Medium> OpenDrive(const std::string& path, DriveMode mode = DriveMode::kRead);
// The file at `path` opened as OpenDrive opens it for reading, from `fd` already open on it and
// `head`, the start of it already read (at least as much of the first kFormatStartBytes as it
// holds): the file is neither opened nor read again for them, and read further only as far as
// telling its format needs.
std::unique_ptr<Medium> OpenImageFile(posix::UniqueFd fd, std::vector<std::uint8_t> head, const std::string& path);
// Reads on from `head`, the first bytes of the image file `fd` of `size` bytes, as far as telling
// its format needs (FormatStartNeeded), so that an image is read in one piece from its start
// only as far as a probe asks. Throws DriveError.
void ReadHeadForFormat(int fd, std::uint64_t size, std::vector<std::uint8_t>& head);
// An image held in memory (a member of an archive), its kind told by its content as OpenDrive
// tells a file's. Read-only.
std::unique_ptr<Medium> OpenImageBytes(std::vector<std::uint8_t> bytes);

}  // namespace diskcat::drive
