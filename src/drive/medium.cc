/*
 * Range checks and buffering shared by the media. A read is tried against the kept start, then the
 * read-ahead window, and only then goes to the subclass's ReadChecked; a write drops both buffers
 * before WriteChecked.
 */
#include "drive/medium.h"

#include <algorithm>
#include <cstring>

#include "drive/drive_error.h"

namespace diskcat::drive {

bool Medium::WindowHolds(std::uint64_t offset, std::uint64_t length) const {
  // The first test keeps the subtractions from wrapping below zero.
  return offset >= window_start_ && offset - window_start_ <= window_.size() &&
         length <= window_.size() - (offset - window_start_);
}

std::vector<std::uint8_t> Medium::Read(std::uint64_t offset, std::uint64_t length) {
  const std::uint64_t size = Size();
  if (offset > size || length > size - offset) throw DriveError(DriveFault::kSectorNotFound);
  std::vector<std::uint8_t> out(length);
  if (length == 0 || ReadFromStart(offset, length, out.data())) return out;
  if (length < read_ahead_ && !WindowHolds(offset, length)) {
    window_.clear();
    // Near the end the window is shorter but still covers the read: with 1000 bytes and a
    // read-ahead of 512, a read of 50 at 900 fetches 100.
    std::vector<std::uint8_t> window(std::min(read_ahead_, size - offset));
    ReadChecked(offset, window);
    window_ = std::move(window);
    window_start_ = offset;
  }
  if (WindowHolds(offset, length)) {
    std::memcpy(out.data(), window_.data() + (offset - window_start_), length);
  } else {
    ReadChecked(offset, out);
  }
  return out;
}

bool Medium::ReadFromStart(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) {
  // A read may begin exactly where the start ends, but not beyond, which would leave a gap: after
  // 4096 bytes, 512 at 4096 extend it to 4608, while a read at 5000 is refused.
  if (start_.empty() || offset > start_.size() || offset + length > std::max<std::uint64_t>(start_.size(), kStartBytes)) {
    return false;
  }
  if (offset + length > start_.size()) {
    std::vector<std::uint8_t> rest(offset + length - start_.size());
    ReadChecked(start_.size(), rest);
    // Appended only once the read has succeeded, so a failure leaves the start as it was.
    start_.insert(start_.end(), rest.begin(), rest.end());
  }
  std::memcpy(out, start_.data() + offset, length);
  return true;
}

void Medium::Write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = Size();
  if (offset > size || bytes.size() > size - offset) {
    throw DriveError(DriveFault::kSectorNotFound, DriveAccess::kWriting);
  }
  if (bytes.empty()) return;
  // What was read ahead may now be stale.
  window_.clear();
  // Nothing refills the start, so later reads use the window or the medium.
  start_.clear();
  WriteChecked(offset, bytes);
}

void Medium::WriteChecked(std::uint64_t, std::span<const std::uint8_t>) {
  throw DriveError(DriveFault::kReadOnlyFormat, DriveAccess::kWriting);
}

void MemoryMedium::WriteChecked(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
}

void MemoryMedium::ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) {
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

}  // namespace diskcat::drive
