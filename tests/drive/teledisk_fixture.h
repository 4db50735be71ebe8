#pragma once
// Teledisk files in normal form built byte by byte: the header, an optional comment, tracks of
// sectors whose data blocks the test gives as stored, with the checks worked out here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace diskcat::drive::testing {

struct TdSector {
  std::uint8_t number;
  std::uint8_t encoding;              // 0 as it is, 1 a 2-byte pattern, 2 run-length blocks
  std::vector<std::uint8_t> stored;   // the data block after its encoding byte
  std::vector<std::uint8_t> bytes;    // what it stands for: the data check is worked out on it
  std::uint8_t flags = 0;             // 02h CRC error, 10h and 20h no data block
  std::uint8_t size_code = 2;
};

struct TdTrack {
  std::uint8_t cylinder;
  std::uint8_t head;
  std::vector<TdSector> sectors;
};

struct TdOptions {
  std::optional<std::string> comment;
  bool end_marker = true;
};

std::uint16_t TelediskCrc(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t length);
std::vector<std::uint8_t> TelediskFile(const std::vector<TdTrack>& tracks, const TdOptions& options = {});

// Sectors of 512 bytes in each encoding.
TdSector RawSector(std::uint8_t number, std::uint8_t fill);
TdSector PatternSector(std::uint8_t number, std::uint8_t first, std::uint8_t second);
// A literal block of 12 bytes, a 2-byte pattern 100 times and a 4-byte pattern 75 times.
TdSector RunsSector(std::uint8_t number);

}  // namespace diskcat::drive::testing
