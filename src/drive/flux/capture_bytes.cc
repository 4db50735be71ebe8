/*
 * Serves byte ranges of a capture from a file or from memory behind one interface. Both cut a
 * request to the size held, so an offset or length taken from a damaged container gives fewer
 * bytes or none. The file is read by position, so reads can come in any order.
 */
#include "drive/flux/capture_bytes.h"

#include <algorithm>
#include <cerrno>

#include "drive/drive_error.h"
#include "posix/read.h"

namespace diskcat::drive::flux {
namespace {

// Testing `offset` first keeps the subtraction from wrapping, and `offset + length`, which could
// overflow, is never formed. Size 100, offset 90 and length 20 give 10.
std::uint64_t Available(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
  return offset >= size ? 0 : std::min(length, size - offset);
}

class FileCapture : public CaptureBytes {
 public:
  FileCapture(posix::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::vector<std::uint8_t> ReadAt(std::uint64_t offset, std::uint64_t length) override {
    std::vector<std::uint8_t> out(Available(size_, offset, length));
    const ssize_t got = posix::ReadFullAt(fd_.get(), out.data(), out.size(), offset);
    if (got < 0) throw DriveError(FaultFromErrno(errno));
    // A file cut while open reads as cut where it now ends.
    out.resize(static_cast<std::size_t>(got));
    return out;
  }

 private:
  posix::UniqueFd fd_;
  std::uint64_t size_;
};

class MemoryCapture : public CaptureBytes {
 public:
  explicit MemoryCapture(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::vector<std::uint8_t> ReadAt(std::uint64_t offset, std::uint64_t length) override {
    const std::uint64_t count = Available(bytes_.size(), offset, length);
    // Held at the end, because an iterator beyond it is undefined even for an empty range.
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(offset, bytes_.size()));
    return std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(count));
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<CaptureBytes> CaptureFromFile(posix::UniqueFd fd, std::uint64_t size) {
  return std::make_unique<FileCapture>(std::move(fd), size);
}

std::unique_ptr<CaptureBytes> CaptureFromMemory(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemoryCapture>(std::move(bytes));
}

}  // namespace diskcat::drive::flux
