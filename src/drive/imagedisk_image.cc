#include "drive/imagedisk_image.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "drive/byte_reader.h"
#include "drive/drive_error.h"
#include "drive/sector_layout.h"

namespace diskcat::drive {
namespace {


constexpr std::uint8_t kHeaderEnd = 0x1A;
constexpr std::uint8_t kCylinderMapFlag = 0x80;
constexpr std::uint8_t kHeadMapFlag = 0x40;
constexpr std::uint8_t kSizeTableCode = 0xFF;
constexpr std::uint8_t kLastMode = 5;
constexpr std::uint8_t kLastSectorType = 8;

bool IsImageDisk(std::span<const std::uint8_t> head, std::uint64_t) {
  return head.size() >= 4 && std::memcmp(head.data(), "IMD ", 4) == 0;
}

std::uint32_t SizeOfCode(std::uint8_t code) {
  if (code > 6) FailGenerally();
  return 128u << code;
}

// One sector's record: its type, then its data or fill byte. False when the file ends first.
bool ReadSector(ByteReader& in, RecordedSector& sector) {
  const auto type = in.Take(1);
  if (!type) return false;
  const std::uint8_t kind = (*type)[0];
  if (kind > kLastSectorType) FailGenerally();
  if (kind == 0) return true;
  // 1 data, 3 deleted data, 5 data error, 7 deleted data error; the even ones compressed.
  const bool compressed = kind % 2 == 0;
  const auto bytes = in.Take(compressed ? 1 : sector.size);
  if (!bytes) return false;
  sector.state = kind >= 5 ? SectorState::kDataError : SectorState::kGood;
  sector.filled = compressed;
  if (compressed) {
    sector.fill = (*bytes)[0];
  } else {
    sector.at = static_cast<std::uint32_t>(in.OffsetOf(*bytes));
  }
  return true;
}

// The sizes of a track's `count` sectors, from its size code or its table of sizes.
std::optional<std::vector<std::uint32_t>> SectorSizes(ByteReader& in, std::uint8_t size_code, std::size_t count) {
  if (size_code != kSizeTableCode) return std::vector<std::uint32_t>(count, SizeOfCode(size_code));
  const auto table = in.Take(2 * count);
  if (!table) return std::nullopt;
  std::vector<std::uint32_t> sizes(count);
  for (std::size_t i = 0; i < count; ++i) {
    sizes[i] = U16At(*table, 2 * i);
    if (sizes[i] == 0 || sizes[i] > 0x4000) FailGenerally();
  }
  return sizes;
}

// One track's sectors, appended; false when the file ends inside it (what was read of it is kept).
bool ReadTrack(ByteReader& in, std::vector<RecordedSector>& sectors) {
  const auto header = in.Take(5);
  if (!header) return false;
  const std::uint8_t mode = (*header)[0], cylinder = (*header)[1], head_byte = (*header)[2];
  const std::uint8_t count = (*header)[3], size_code = (*header)[4];
  const std::uint8_t head = head_byte & 0x3F;
  if (mode > kLastMode || head > 1) FailGenerally();
  const auto numbers = in.Take(count);
  if (!numbers) return false;
  if ((head_byte & kCylinderMapFlag) != 0 && !in.Take(count)) return false;
  if ((head_byte & kHeadMapFlag) != 0 && !in.Take(count)) return false;
  const std::optional<std::vector<std::uint32_t>> sizes = SectorSizes(in, size_code, count);
  if (!sizes) return false;
  for (std::size_t i = 0; i < count; ++i) {
    RecordedSector sector;
    sector.cylinder = cylinder;
    sector.head = head;
    sector.number = (*numbers)[i];
    sector.size = (*sizes)[i];
    if (!ReadSector(in, sector)) return false;
    sectors.push_back(sector);
  }
  return true;
}

DecodedContent DecodeImageDiskEntry(std::vector<std::uint8_t> file) { return DecodeImageDisk(std::move(file)); }

}  // namespace

const ImageFormat kImageDiskImage = {"ImageDisk", IsImageDisk, DecodeImageDiskEntry};

DecodedImage DecodeImageDisk(std::vector<std::uint8_t> file) {
  ByteReader in(file);
  if (!IsImageDisk(file, file.size()) || !in.SkipPast(kHeaderEnd)) FailGenerally();
  std::vector<RecordedSector> sectors;
  while (!in.AtEnd() && ReadTrack(in, sectors)) {
  }
  // The sectors' offsets stay good: moving a vector keeps its buffer.
  return LayOutSectors(sectors, std::move(file), kMaxImageBytes);
}

}  // namespace diskcat::drive
