#include "drive/copyqm_image.h"

#include <cstring>
#include <numeric>
#include <optional>

#include "drive/byte_reader.h"
#include "drive/libdsk_image.h"

namespace diskcat::drive {
namespace {

constexpr std::size_t kCopyQmHeaderBytes = 133;
constexpr std::size_t kSectorBytesAt = 3, kPerTrackAt = 0x10, kHeadsAt = 0x12, kCommentBytesAt = 0x6F;
constexpr std::size_t kCrcAt = 0x5C, kUsedCylindersAt = 0x5A, kCylindersAt = 0x5B, kChecksumAt = 0x84;
constexpr std::int32_t kLongestBlock = 0x7FFF;

bool IsCopyQm(std::span<const std::uint8_t> head, std::uint64_t) {
  return head.size() >= 3 && std::memcmp(head.data(), "CQ\x14", 3) == 0;
}

struct Stream {
  std::size_t start = 0;
  std::uint64_t bytes = 0;           // what the blocks before the cut stand for
  std::vector<std::uint8_t> blocks;  // those blocks, the one the cut went through ending there
};

// The blocks of the stream as far as the file holds them.
Stream ReadStream(std::span<const std::uint8_t> file, std::size_t start) {
  Stream stream;
  stream.start = start;
  ByteReader in(file, start);
  while (const std::optional<unsigned> count = in.TakeU16()) {
    const auto length = static_cast<std::int16_t>(*count);
    if (length == 0) continue;
    std::optional<std::span<const std::uint8_t>> bytes = in.Take(length > 0 ? length : 1);
    if (!bytes) {
      if (length < 0) break;  // a run cut before its byte
      bytes = in.TakeRest();  // a literal block cut short keeps what it holds
      if (bytes->empty()) break;
    }
    const std::int32_t stands_for = length > 0 ? static_cast<std::int32_t>(bytes->size()) : -length;
    const auto coded = static_cast<std::uint16_t>(length > 0 ? stands_for : length);
    stream.blocks.insert(stream.blocks.end(), {static_cast<std::uint8_t>(coded), static_cast<std::uint8_t>(coded >> 8)});
    stream.blocks.insert(stream.blocks.end(), bytes->begin(), bytes->end());
    stream.bytes += static_cast<std::uint64_t>(stands_for);
  }
  return stream;
}

// libdsk reads past its buffer when the stream stands for less than the header's geometry, so a
// file cut inside its stream is made whole before libdsk sees it: the cut block ends where the
// file does, runs of zeros stand for the rest, and the header's checks are made to match. Returns
// the whole sectors the file holds before the cut; empty, with `file` left as it is, when the file
// is not cut inside its stream.
std::optional<std::uint64_t> MendCut(std::vector<std::uint8_t>& file) {
  if (file.size() < kCopyQmHeaderBytes) return std::nullopt;
  const std::uint64_t sector_bytes = U16At(file, kSectorBytesAt);
  const std::uint64_t track_bytes = sector_bytes * U16At(file, kPerTrackAt) * U16At(file, kHeadsAt);
  const std::uint64_t used = track_bytes * file[kUsedCylindersAt], full = track_bytes * file[kCylindersAt];
  if (sector_bytes == 0 || full > kMaxImageBytes) return std::nullopt;
  const std::size_t start = kCopyQmHeaderBytes + U16At(file, kCommentBytesAt);
  if (start > file.size()) return std::nullopt;
  Stream stream = ReadStream(file, start);
  if (stream.bytes >= used || stream.bytes >= full) return std::nullopt;
  const std::uint64_t held = stream.bytes / sector_bytes;
  for (std::uint64_t rest = full - stream.bytes; rest > 0;) {
    const auto run = static_cast<std::int16_t>(-std::min<std::uint64_t>(rest, kLongestBlock));
    const auto coded = static_cast<std::uint16_t>(run);
    stream.blocks.insert(stream.blocks.end(), {static_cast<std::uint8_t>(coded), static_cast<std::uint8_t>(coded >> 8), 0});
    rest -= static_cast<std::uint64_t>(-run);
  }
  file.resize(stream.start);
  file.insert(file.end(), stream.blocks.begin(), stream.blocks.end());
  // No CRC of the sectors: the cut took them away. The checksum byte makes the header sum to zero.
  std::fill_n(file.begin() + kCrcAt, 4, 0);
  file[kChecksumAt] = 0;
  file[kChecksumAt] = static_cast<std::uint8_t>(-std::accumulate(file.begin(), file.begin() + kCopyQmHeaderBytes, 0u));
  return held;
}

DecodedContent DecodeCopyQm(std::vector<std::uint8_t> file) {
  const std::optional<std::uint64_t> held = MendCut(file);
  DecodedImage image = DecodeWithLibdsk("copyqm", file);
  if (held) {
    for (std::uint64_t n = *held; n < image.sectors.size(); ++n) image.sectors[n].state = SectorState::kMissing;
  }
  return image;
}

}  // namespace

const ImageFormat kCopyQmImage = {"CopyQM", IsCopyQm, DecodeCopyQm};

}  // namespace diskcat::drive
