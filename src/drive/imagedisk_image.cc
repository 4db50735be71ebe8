#include "drive/imagedisk_image.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "drive/drive_error.h"

namespace diskcat::drive {
namespace {

[[noreturn]] void Damaged() { throw DriveError(DriveFault::kGeneralFailure); }

constexpr std::uint8_t kHeaderEnd = 0x1A;
constexpr std::uint8_t kCylinderMapFlag = 0x80;
constexpr std::uint8_t kHeadMapFlag = 0x40;
constexpr std::uint8_t kSizeTableCode = 0xFF;
constexpr std::uint8_t kLastMode = 5;
constexpr std::uint8_t kLastSectorType = 8;

struct Sector {
  std::uint32_t size = 0;
  SectorState state = SectorState::kMissing;
  std::uint8_t fill = 0;                   // compressed: every byte
  std::span<const std::uint8_t> data;      // otherwise
};

struct Track {
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;
  std::vector<std::pair<std::uint8_t, Sector>> sectors;  // by sector number, in recorded order
};

// Reads from the file front to back; running out is the file's cut, not damage.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> file) : file_(file) {}
  bool AtEnd() const { return at_ == file_.size(); }
  std::optional<std::span<const std::uint8_t>> Take(std::size_t count) {
    if (file_.size() - at_ < count) return std::nullopt;
    const std::span<const std::uint8_t> taken = file_.subspan(at_, count);
    at_ += count;
    return taken;
  }
  bool SkipHeader() {
    const auto end = std::find(file_.begin(), file_.end(), kHeaderEnd);
    if (end == file_.end()) return false;
    at_ = static_cast<std::size_t>(end - file_.begin()) + 1;
    return true;
  }

 private:
  std::span<const std::uint8_t> file_;
  std::size_t at_ = 0;
};

std::uint32_t SizeOfCode(std::uint8_t code) {
  if (code > 6) Damaged();
  return 128u << code;
}

// One sector's record: its type, then its data or fill byte. Empty when the file ends first.
std::optional<Sector> ReadSector(Reader& in, std::uint32_t size) {
  const auto type = in.Take(1);
  if (!type) return std::nullopt;
  const std::uint8_t kind = (*type)[0];
  if (kind > kLastSectorType) Damaged();
  Sector sector;
  sector.size = size;
  if (kind == 0) return sector;
  // 1 data, 3 deleted data, 5 data error, 7 deleted data error; the even ones compressed.
  sector.state = kind >= 5 ? SectorState::kDataError : SectorState::kGood;
  const bool compressed = kind % 2 == 0;
  const auto bytes = in.Take(compressed ? 1 : size);
  if (!bytes) return std::nullopt;
  if (compressed) {
    sector.fill = (*bytes)[0];
  } else {
    sector.data = *bytes;
  }
  return sector;
}

// One track; false when the file ends inside it (what was read of it is kept).
bool ReadTrack(Reader& in, Track& track) {
  const auto head = in.Take(5);
  if (!head) return false;
  const std::uint8_t mode = (*head)[0];
  track.cylinder = (*head)[1];
  const std::uint8_t head_byte = (*head)[2];
  const std::uint8_t count = (*head)[3];
  const std::uint8_t size_code = (*head)[4];
  track.head = head_byte & 0x3F;
  if (mode > kLastMode || track.head > 1) Damaged();
  const auto numbers = in.Take(count);
  if (!numbers) return false;
  if ((head_byte & kCylinderMapFlag) != 0 && !in.Take(count)) return false;
  if ((head_byte & kHeadMapFlag) != 0 && !in.Take(count)) return false;
  std::vector<std::uint32_t> sizes(count, 0);
  if (size_code == kSizeTableCode) {
    const auto table = in.Take(2u * count);
    if (!table) return false;
    for (std::size_t i = 0; i < count; ++i) {
      sizes[i] = (*table)[2 * i] | ((*table)[2 * i + 1] << 8);
      if (sizes[i] == 0 || sizes[i] > 0x4000) Damaged();
    }
  } else {
    std::fill(sizes.begin(), sizes.end(), SizeOfCode(size_code));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<Sector> sector = ReadSector(in, sizes[i]);
    if (!sector) return false;
    track.sectors.emplace_back((*numbers)[i], *sector);
  }
  return true;
}

std::vector<Track> ReadTracks(const std::vector<std::uint8_t>& file) {
  Reader in(file);
  if (file.size() < 4 || std::memcmp(file.data(), "IMD ", 4) != 0 || !in.SkipHeader()) Damaged();
  std::vector<Track> tracks;
  while (!in.AtEnd()) {
    Track track;
    const bool whole = ReadTrack(in, track);
    tracks.push_back(std::move(track));
    if (!whole) break;
  }
  return tracks;
}

// The raw layout the tracks stand for: the first recorded sector's size, sectors numbered from the
// lowest number seen to the highest, every cylinder up to the highest seen, one head or two.
struct Geometry {
  std::uint32_t sector_bytes = 0;
  std::uint32_t first_number = 255;
  std::uint32_t per_track = 0;
  std::uint32_t heads = 1;
  std::uint32_t cylinders = 0;
  std::uint64_t Sectors() const { return std::uint64_t{cylinders} * heads * per_track; }
};

Geometry GeometryOf(const std::vector<Track>& tracks) {
  Geometry geometry;
  std::uint32_t last_number = 0;
  for (const Track& track : tracks) {
    for (const auto& [number, sector] : track.sectors) {
      if (geometry.sector_bytes == 0) geometry.sector_bytes = sector.size;
      if (sector.size != geometry.sector_bytes) continue;
      geometry.first_number = std::min<std::uint32_t>(geometry.first_number, number);
      last_number = std::max<std::uint32_t>(last_number, number);
      geometry.heads = std::max<std::uint32_t>(geometry.heads, track.head + 1u);
      geometry.cylinders = std::max<std::uint32_t>(geometry.cylinders, track.cylinder + 1u);
    }
  }
  if (geometry.sector_bytes == 0 || geometry.cylinders == 0) Damaged();
  geometry.per_track = last_number - geometry.first_number + 1;
  return geometry;
}

}  // namespace

DecodedImage DecodeImageDisk(std::vector<std::uint8_t> file) {
  const std::vector<Track> tracks = ReadTracks(file);
  const Geometry geometry = GeometryOf(tracks);
  if (geometry.Sectors() * geometry.sector_bytes > kMaxImageBytes) Damaged();
  DecodedImage image;
  image.sector_bytes = geometry.sector_bytes;
  image.sectors.resize(geometry.Sectors());
  for (const Track& track : tracks) {
    for (const auto& [number, sector] : track.sectors) {
      if (sector.size != geometry.sector_bytes || sector.state == SectorState::kMissing) continue;
      const std::uint64_t index =
          (std::uint64_t{track.cylinder} * geometry.heads + track.head) * geometry.per_track + (number - geometry.first_number);
      DecodedSector& decoded = image.sectors[index];
      decoded.state = sector.state;
      decoded.filled = sector.data.empty();
      decoded.fill = sector.fill;
      decoded.at = decoded.filled ? 0 : static_cast<std::uint32_t>(sector.data.data() - file.data());
    }
  }
  // The sectors' offsets stay good: moving a vector keeps its buffer.
  image.bytes = std::move(file);
  return image;
}

}  // namespace diskcat::drive
