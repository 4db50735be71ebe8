#include "drive/teledisk_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>

#include "drive/byte_reader.h"
#include "drive/drive_error.h"
#include "drive/sector_layout.h"
#include "drive/teledisk_inflate.h"

namespace diskcat::drive {
namespace {


constexpr std::size_t kTelediskHeaderBytes = 12;
constexpr std::size_t kCommentHeaderBytes = 10;
constexpr std::uint8_t kCommentFlag = 0x80;
constexpr std::uint8_t kEndOfImage = 0xFF;
constexpr std::uint8_t kLastSizeCode = 6;
constexpr std::uint8_t kReadWithCrcError = 0x02;
constexpr std::uint8_t kNoDataBlock = 0x30;  // skipped as unallocated, or an ID without data
// The advanced compression of versions before 2.0 was another scheme, not read here.
constexpr std::uint8_t kFirstLzhufVersion = 20;

// Far above what a 2.88 MB diskette's records take, packed or expanded; a file past them is no
// diskette's image.
constexpr std::size_t kMaxStreamBytes = 4u << 20;
constexpr std::size_t kMaxExpandedBytes = 2 * kMaxTelediskDisketteBytes;
constexpr std::size_t kMaxTracks = 1024;
constexpr std::size_t kMaxSectors = 65536;

// CRC-16, polynomial A097h, from 0, most significant bit first: every check in the format.
class Crc {
 public:
  static std::uint16_t Of(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0) {
    static const Crc table;
    for (const std::uint8_t byte : bytes) crc = static_cast<std::uint16_t>((crc << 8) ^ table.table_[(crc >> 8) ^ byte]);
    return crc;
  }

 private:
  Crc() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned crc = i << 8;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0xA097 : crc << 1;
      table_[i] = static_cast<std::uint16_t>(crc);
    }
  }
  std::array<std::uint16_t, 256> table_{};
};

// One sector as recorded, its bytes in the stream or, when `expanded`, in the expanded area.
struct Sector {
  RecordedSector recorded;
  bool expanded = false;
};

// Run-length blocks: a 0 and a count, then that many bytes as they are; or n and a count, then
// 2n bytes repeated that many times. They must make up exactly `size` bytes.
void ExpandRuns(std::span<const std::uint8_t> runs, std::uint32_t size, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  std::size_t at = 0;
  while (at < runs.size()) {
    if (runs.size() - at < 2) FailGenerally();
    const std::size_t kind = runs[at], count = runs[at + 1];
    at += 2;
    const std::size_t stored = kind == 0 ? count : 2 * kind;
    const std::size_t produced = kind == 0 ? count : 2 * kind * count;
    if (runs.size() - at < stored || out.size() - start + produced > size) FailGenerally();
    const std::span<const std::uint8_t> piece = runs.subspan(at, stored);
    for (std::size_t n = 0; n < (kind == 0 ? 1 : count); ++n) out.insert(out.end(), piece.begin(), piece.end());
    at += stored;
  }
  if (out.size() - start != size) FailGenerally();
}

class ImageReader {
 public:
  ImageReader(std::span<const std::uint8_t> stream, std::size_t start) : stream_(stream), in_(stream, start) {}

  void ReadComment() {
    const auto header = in_.Take(kCommentHeaderBytes);
    if (!header) FailGenerally();
    const std::size_t length = U16At(*header, 2);
    const auto text = in_.Take(length);
    if (!text) FailGenerally();
    // The check covers the comment header after its own CRC, and the text, which follows it.
    if (Crc::Of({header->data() + 2, kCommentHeaderBytes - 2 + length}) != U16At(*header, 0)) FailGenerally();
  }

  // Every track up to the end of the image or the cut.
  void ReadTracks() {
    for (std::size_t tracks = 0;; ++tracks) {
      const auto track = in_.Take(4);
      if (!track || (*track)[0] == kEndOfImage) return;
      if (tracks == kMaxTracks || (Crc::Of(track->first(3)) & 0xFF) != (*track)[3]) FailGenerally();
      const std::uint8_t head = (*track)[2] & 0x7F;  // the top bit marks a single-density track
      if (head > 1) FailGenerally();
      for (unsigned n = 0; n < (*track)[0]; ++n) {
        if (!ReadSector((*track)[1], head)) return;
      }
    }
  }

  std::vector<Sector>& sectors() { return sectors_; }
  std::vector<std::uint8_t>& expanded() { return expanded_; }

 private:
  // One sector's header and data; false when the stream ends inside it.
  bool ReadSector(std::uint8_t cylinder, std::uint8_t head) {
    const auto id = in_.Take(6);
    if (!id) return false;
    if ((*id)[3] > kLastSizeCode || sectors_.size() == kMaxSectors) FailGenerally();
    Sector sector;
    sector.recorded.cylinder = cylinder;
    sector.recorded.head = head;
    sector.recorded.number = (*id)[2];
    sector.recorded.size = 128u << (*id)[3];
    const std::uint8_t flags = (*id)[4];
    if ((flags & kNoDataBlock) == 0) {
      if (!ReadData(sector)) return false;
      const bool bad = (flags & kReadWithCrcError) != 0 || (DataCrc(sector) & 0xFF) != (*id)[5];
      sector.recorded.state = bad ? SectorState::kDataError : SectorState::kGood;
    }
    sectors_.push_back(sector);
    return true;
  }

  // The data block: a 16-bit length, the encoding, and what the encoding keeps.
  bool ReadData(Sector& sector) {
    const auto length = in_.TakeU16();
    if (!length) return false;
    if (*length == 0) FailGenerally();
    const auto block = in_.Take(*length);
    if (!block) return false;
    const std::span<const std::uint8_t> content = block->subspan(1);
    RecordedSector& recorded = sector.recorded;
    switch ((*block)[0]) {
      case 0:  // the bytes as they are
        if (content.size() != recorded.size) FailGenerally();
        recorded.at = static_cast<std::uint32_t>(in_.OffsetOf(content));
        return true;
      case 1:  // a 16-bit count of one 2-byte pattern
        if (content.size() != 4 || 2 * U16At(content, 0) != recorded.size) FailGenerally();
        if (content[2] == content[3]) {
          recorded.filled = true;
          recorded.fill = content[2];
          return true;
        }
        Expand(sector, [&] {
          for (std::uint32_t i = 0; i < recorded.size / 2; ++i) expanded_.insert(expanded_.end(), content.begin() + 2, content.end());
        });
        return true;
      case 2:
        Expand(sector, [&] { ExpandRuns(content, recorded.size, expanded_); });
        return true;
      default:
        FailGenerally();
    }
  }

  template <typename Fill>
  void Expand(Sector& sector, Fill fill) {
    if (expanded_.size() + sector.recorded.size > kMaxExpandedBytes) FailGenerally();
    sector.expanded = true;
    sector.recorded.at = static_cast<std::uint32_t>(expanded_.size());
    fill();
  }

  std::uint16_t DataCrc(const Sector& sector) const {
    const RecordedSector& recorded = sector.recorded;
    if (recorded.filled) return FillCrc(recorded.size, recorded.fill);
    return Crc::Of({(sector.expanded ? expanded_.data() : stream_.data()) + recorded.at, recorded.size});
  }

  // Most sectors of a diskette are one byte repeated: their check is worked out once.
  std::uint16_t FillCrc(std::uint32_t size, std::uint8_t fill) const {
    std::optional<std::uint16_t>& known = fill_crcs_[std::countr_zero(size / 128)][fill];
    if (!known) {
      const std::vector<std::uint8_t> bytes(size, fill);
      known = Crc::Of(bytes);
    }
    return *known;
  }

  std::span<const std::uint8_t> stream_;
  ByteReader in_;
  mutable std::array<std::array<std::optional<std::uint16_t>, 256>, kLastSizeCode + 1> fill_crcs_{};
  std::vector<Sector> sectors_;
  std::vector<std::uint8_t> expanded_;
};

// The stream of records after the header: the file itself, or what its packed part unpacks to.
std::vector<std::uint8_t> RecordStream(std::vector<std::uint8_t> file, std::size_t& start) {
  if (file.size() < kTelediskHeaderBytes) FailGenerally();
  const bool normal = file[0] == 'T' && file[1] == 'D';
  const bool advanced = file[0] == 't' && file[1] == 'd';
  if ((!normal && !advanced) || file[2] != 0) FailGenerally();
  if (Crc::Of({file.data(), 10}) != U16At(file, 10)) FailGenerally();
  if (normal) {
    start = kTelediskHeaderBytes;
    return file;
  }
  if (file[4] < kFirstLzhufVersion) FailGenerally();
  start = 0;
  return InflateTeledisk(std::span(file).subspan(kTelediskHeaderBytes), kMaxStreamBytes);
}

bool IsTeledisk(std::span<const std::uint8_t> head, std::uint64_t) {
  if (head.size() < 3 || head[2] != 0) return false;
  // "td": everything after the header is packed by the advanced compression.
  return (head[0] == 'T' && head[1] == 'D') || (head[0] == 't' && head[1] == 'd');
}

DecodedContent DecodeTelediskEntry(std::vector<std::uint8_t> file) { return DecodeTeledisk(std::move(file)); }

}  // namespace

const ImageFormat kTelediskImage = {"Teledisk", IsTeledisk, DecodeTelediskEntry};

DecodedImage DecodeTeledisk(std::vector<std::uint8_t> file) {
  const bool has_comment = file.size() >= kTelediskHeaderBytes && (file[7] & kCommentFlag) != 0;
  std::size_t start = 0;
  std::vector<std::uint8_t> stream = RecordStream(std::move(file), start);
  ImageReader reader(stream, start);
  if (has_comment) reader.ReadComment();
  reader.ReadTracks();
  // The expanded sectors go after the stream, so that every sector points into one buffer.
  const std::size_t expanded_base = stream.size();
  if (expanded_base + reader.expanded().size() > UINT32_MAX) FailGenerally();
  std::vector<RecordedSector> sectors;
  sectors.reserve(reader.sectors().size());
  for (Sector& sector : reader.sectors()) {
    if (sector.expanded) sector.recorded.at += static_cast<std::uint32_t>(expanded_base);
    sectors.push_back(sector.recorded);
  }
  stream.insert(stream.end(), reader.expanded().begin(), reader.expanded().end());
  return LayOutSectors(sectors, std::move(stream), kMaxTelediskDisketteBytes);
}

}  // namespace diskcat::drive
