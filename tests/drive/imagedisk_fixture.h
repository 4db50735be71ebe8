#pragma once
// ImageDisk files built byte by byte, one track record at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace diskcat::drive::testing {

struct ImdSector {
  std::uint8_t number;
  std::uint8_t type;          // 0 unavailable, 1 data, 2 compressed, ... 8
  std::uint8_t fill;          // the data's every byte (compressed: the one stored)
};

struct ImdTrack {
  std::uint8_t cylinder;
  std::uint8_t head;
  std::vector<ImdSector> sectors;
  std::uint8_t size_code = 2;  // 512 bytes
  std::uint8_t mode = 5;
  std::uint8_t head_flags = 0;  // 80h cylinder map, 40h head map
};

std::vector<std::uint8_t> ImageDiskFile(const std::vector<ImdTrack>& tracks);

}  // namespace diskcat::drive::testing
