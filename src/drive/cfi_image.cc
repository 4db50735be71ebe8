#include "drive/cfi_image.h"

#include <cstring>

#include "drive/drive_error.h"

namespace diskcat::drive {
namespace {

[[noreturn]] void Damaged() { throw DriveError(DriveFault::kGeneralFailure); }

unsigned U16At(const std::vector<std::uint8_t>& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

constexpr std::size_t kSectorBytes = 512;

// Appends the track coded in [at, end) to `raw`; returns the bytes it stands for.
std::size_t DecodeTrack(const std::vector<std::uint8_t>& file, std::size_t at, std::size_t end,
                        std::vector<std::uint8_t>& raw) {
  const std::size_t start = raw.size();
  while (at < end) {
    if (end - at < 2) Damaged();
    const unsigned count = U16At(file, at);
    at += 2;
    const std::size_t length = count & 0x7FFF;
    const bool run = (count & 0x8000) != 0;
    if (length == 0 || end - at < (run ? 1 : length)) Damaged();
    if (raw.size() + length > kMaxImageBytes) Damaged();
    if (run) {
      raw.insert(raw.end(), length, file[at]);
      at += 1;
    } else {
      raw.insert(raw.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + length));
      at += length;
    }
  }
  return raw.size() - start;
}

}  // namespace

DecodedImage DecodeCfi(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> raw;
  std::size_t track_bytes = 0;
  for (std::size_t at = 0; at < file.size();) {
    if (file.size() - at < 2) Damaged();
    const std::size_t length = U16At(file, at);
    at += 2;
    if (length == 0 || file.size() - at < length) Damaged();
    const std::size_t bytes = DecodeTrack(file, at, at + length, raw);
    if (bytes % kSectorBytes != 0 || (track_bytes != 0 && bytes != track_bytes)) Damaged();
    track_bytes = bytes;
    at += length;
  }
  if (raw.empty()) Damaged();
  return DecodedImage::FromRaw(std::move(raw), kSectorBytes);
}

}  // namespace diskcat::drive
