/*
 * Builds a Teledisk file in one growing byte vector, in file order: header, optional comment, then
 * each track with its sectors. Checks are worked out over bytes already appended, so a field must
 * hold its final value before its check is taken. A sector's check comes from its `bytes` while
 * its `stored` goes into the file, which lets a test make the two disagree. The sector builders
 * return both forms in step.
 */
#include "teledisk_fixture.h"

namespace diskcat::drive::testing {
namespace {

// Low byte first: 0x1234 goes out as 34 12. Bits above the sixteenth are dropped.
void PutU16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

// Bitwise CRC, high bit first, from 0 and with no final inversion. The range must lie inside
// `bytes`.
std::uint16_t TelediskCrc(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t length) {
  unsigned crc = 0;
  for (std::size_t i = from; i < from + length; ++i) {
    crc ^= unsigned{bytes[i]} << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0xA097) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

std::vector<std::uint8_t> TelediskFile(const std::vector<TdTrack>& tracks, const TdOptions& options) {
  std::vector<std::uint8_t> out = {'T', 'D', 0, 0, 21, 2, 4, 0, 0, 2};
  // Set before the next line, as the header's check covers this byte.
  if (options.comment) out[7] |= 0x80;
  PutU16(out, TelediskCrc(out, 0, 10));
  if (options.comment) {
    const std::size_t start = out.size();
    // Holds the place of the check, which covers the length, the six date bytes and the text that
    // follow.
    PutU16(out, 0);
    PutU16(out, static_cast<unsigned>(options.comment->size()));
    out.insert(out.end(), {126, 12, 21, 10, 30, 0});
    out.insert(out.end(), options.comment->begin(), options.comment->end());
    const std::uint16_t crc = TelediskCrc(out, start + 2, out.size() - start - 2);
    out[start] = static_cast<std::uint8_t>(crc & 0xFF);
    out[start + 1] = static_cast<std::uint8_t>(crc >> 8);
  }
  for (const TdTrack& track : tracks) {
    const std::size_t start = out.size();
    out.insert(out.end(), {static_cast<std::uint8_t>(track.sectors.size()), track.cylinder, track.head});
    out.push_back(static_cast<std::uint8_t>(TelediskCrc(out, start, 3) & 0xFF));
    for (const TdSector& sector : track.sectors) {
      const std::uint8_t check = static_cast<std::uint8_t>(TelediskCrc(sector.bytes, 0, sector.bytes.size()) & 0xFF);
      out.insert(out.end(), {track.cylinder, track.head, sector.number, sector.size_code, sector.flags, check});
      if ((sector.flags & 0x30) != 0) continue;
      // The length counts the encoding byte too: a raw sector of 512 bytes gives 513.
      PutU16(out, static_cast<unsigned>(sector.stored.size() + 1));
      out.push_back(sector.encoding);
      out.insert(out.end(), sector.stored.begin(), sector.stored.end());
    }
  }
  if (options.end_marker) out.insert(out.end(), {0xFF, 0, 0, 0});
  return out;
}

TdSector RawSector(std::uint8_t number, std::uint8_t fill) {
  std::vector<std::uint8_t> bytes(512);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(fill + i);
  return {number, 0, bytes, bytes};
}

TdSector PatternSector(std::uint8_t number, std::uint8_t first, std::uint8_t second) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 256; ++i) bytes.insert(bytes.end(), {first, second});
  // The count is 256, low byte first: 256 pairs make 512 bytes.
  return {number, 1, {0x00, 0x01, first, second}, bytes};
}

TdSector RunsSector(std::uint8_t number) {
  std::vector<std::uint8_t> stored = {0, 12};
  std::vector<std::uint8_t> bytes;
  for (std::uint8_t i = 0; i < 12; ++i) {
    stored.push_back(i);
    bytes.push_back(i);
  }
  stored.insert(stored.end(), {1, 100, 0xAA, 0x55});
  for (int i = 0; i < 100; ++i) bytes.insert(bytes.end(), {0xAA, 0x55});
  // 12 + 100 * 2 + 75 * 4 = 512 bytes, from 24 stored.
  stored.insert(stored.end(), {2, 75, 1, 2, 3, 4});
  for (int i = 0; i < 75; ++i) bytes.insert(bytes.end(), {1, 2, 3, 4});
  return {number, 2, stored, bytes};
}

}  // namespace diskcat::drive::testing
