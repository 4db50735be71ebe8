/*
 * Writes an ImageDisk file in the order a parser reads it: a text header closed by 1Ah, then for
 * each track five bytes, the sector numbers, the optional maps and size table, and the sector
 * records. Types and flags are written unchecked, so tests can build odd tracks.
 */
#include "imagedisk_fixture.h"

namespace diskcat::drive::testing {

std::vector<std::uint8_t> ImageDiskFile(const std::vector<ImdTrack>& tracks) {
  const std::string header = "IMD 1.18: 21/12/2026 10:00:00\r\nfixture\x1A";
  std::vector<std::uint8_t> file(header.begin(), header.end());
  for (const ImdTrack& track : tracks) {
    const std::uint8_t count = static_cast<std::uint8_t>(track.sectors.size());
    file.insert(file.end(), {track.mode, track.cylinder, static_cast<std::uint8_t>(track.head | track.head_flags), count,
                             track.size_code});
    for (const ImdSector& sector : track.sectors) file.push_back(sector.number);
    if (track.head_flags & 0x80) file.insert(file.end(), count, track.cylinder);
    if (track.head_flags & 0x40) file.insert(file.end(), count, track.head);
    const std::size_t size = track.size_code == 0xFF ? 512 : 128u << track.size_code;
    if (track.size_code == 0xFF) {
      // 00h 02h is 512, low byte first.
      for (std::uint8_t i = 0; i < count; ++i) file.insert(file.end(), {0x00, 0x02});
    }
    for (const ImdSector& sector : track.sectors) {
      file.push_back(sector.type);
      // An unavailable sector is its type byte alone.
      if (sector.type == 0) continue;
      // Even types store one fill byte, odd ones the full sector.
      if (sector.type % 2 == 0) {
        file.push_back(sector.fill);
      } else {
        file.insert(file.end(), size, sector.fill);
      }
    }
  }
  return file;
}

}  // namespace diskcat::drive::testing
