#include "drive/flux/track_sectors.h"

#include "drive/flux/crc16.h"

namespace diskcat::drive::flux {
namespace {

constexpr std::uint8_t kIdMark = 0xFE, kDataMark = 0xFB, kDeletedDataMark = 0xF8;
constexpr std::uint8_t kSyncByte = 0xA1;
constexpr unsigned kCellsPerByte = 16;
// A data field belongs to the ID field before it only when it follows within this many bytes:
// the ID, its gap and the data field's sync take some 45 in MFM, fewer in FM.
constexpr std::uint64_t kIdToDataBytes = 80;
// Sector sizes beyond 8 KiB (size code 6) are no IBM PC format.
constexpr std::uint8_t kLargestSizeCode = 6;

// The CRC register as it stands once the sync bytes before a mark are in: MFM covers its three
// A1 bytes, FM has none.
std::uint16_t CrcPreset(Encoding encoding) {
  if (encoding == Encoding::kFm) return kCrcPreset;
  const std::uint8_t sync[3] = {kSyncByte, kSyncByte, kSyncByte};
  return Crc16(sync);
}

// `count` bytes from the mark at `at`, the mark byte first.
std::vector<std::uint8_t> FieldBytes(const CellStream& cells, std::uint64_t at, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = cells.DataByte(at + i * kCellsPerByte);
  return bytes;
}

bool Fits(const CellStream& cells, std::uint64_t at, std::size_t bytes) {
  return at <= cells.count && (cells.count - at) / kCellsPerByte >= bytes;
}

}  // namespace

const FoundSector* TrackSectors::Find(const SectorId& id) const {
  for (const FoundSector& sector : sectors_) {
    if (sector.id == id) return &sector;
  }
  return nullptr;
}

void TrackSectors::Keep(const SectorId& id, bool good, std::vector<std::uint8_t> data) {
  for (FoundSector& sector : sectors_) {
    if (sector.id != id) continue;
    if (good && !sector.good) {
      sector.good = true;
      sector.data = std::move(data);
    }
    return;
  }
  sectors_.push_back({id, good, std::move(data)});
}

bool TrackSectors::ReadField(const CellStream& cells, Encoding encoding, std::uint64_t at) {
  if (!Fits(cells, at, 1)) return false;
  const std::uint8_t mark = cells.DataByte(at);
  if (mark == kIdMark) {
    if (!Fits(cells, at, 7)) return false;
    const std::vector<std::uint8_t> field = FieldBytes(cells, at, 7);
    last_id_.reset();
    if (Crc16(field, CrcPreset(encoding)) == 0) last_id_ = PendingId{{field[1], field[2], field[3], field[4]}, at};
    return true;
  }
  if (mark != kDataMark && mark != kDeletedDataMark) return true;
  if (!last_id_ || at - last_id_->at > kIdToDataBytes * kCellsPerByte || last_id_->id.size_code > kLargestSizeCode) {
    return true;
  }
  const std::size_t size = std::size_t{128} << last_id_->id.size_code;
  if (!Fits(cells, at, size + 3)) return false;
  std::vector<std::uint8_t> field = FieldBytes(cells, at, size + 3);
  const bool good = Crc16(field, CrcPreset(encoding)) == 0;
  field.erase(field.begin());
  field.resize(size);
  Keep(last_id_->id, good, std::move(field));
  last_id_.reset();
  return true;
}

bool TrackSectors::SectorOpen(const CellStream& cells) const {
  if (next_mark_ < cells.marks.size()) return true;
  return last_id_ && cells.count - last_id_->at <= kIdToDataBytes * kCellsPerByte;
}

void TrackSectors::ReadFields(const CellStream& cells, Encoding encoding) {
  for (; next_mark_ < cells.marks.size(); ++next_mark_) {
    if (!ReadField(cells, encoding, cells.marks[next_mark_])) return;
  }
}

}  // namespace diskcat::drive::flux
