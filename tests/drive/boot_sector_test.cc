// What has the shape of a boot sector, before any of its fields are read.

#include "drive/fat/boot_sector.h"

#include <gtest/gtest.h>

#include <vector>

namespace diskcat::fat {
namespace {

// Either mark is enough, since some sectors have only the jump and others have lost their start.
// The signature counts only as 55h then AAh, and a sector of 511 bytes fails whatever it holds.
TEST(BootSectorTest, AJumpOrTheSignatureMakesABootSector) {
  struct Case {
    const char* title;
    std::uint8_t first;
    std::uint8_t at_510;
    std::uint8_t at_511;
    std::size_t size;
    bool boot_sector;
  };
  const Case cases[] = {
      {"short jump and signature", 0xEB, 0x55, 0xAA, 512, true},
      {"near jump and signature", 0xE9, 0x55, 0xAA, 512, true},
      {"short jump, no signature (DOS 1.x)", 0xEB, 0x00, 0x00, 512, true},
      {"near jump, no signature", 0xE9, 0x00, 0x00, 512, true},
      {"signature, start wiped", 0x00, 0x55, 0xAA, 512, true},
      {"neither", 0x00, 0x00, 0x00, 512, false},
      {"another byte first, half a signature", 0x90, 0x55, 0x00, 512, false},
      {"signature reversed", 0x00, 0xAA, 0x55, 512, false},
      {"jump and signature in a sector cut short", 0xEB, 0x55, 0xAA, 511, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The sector is filled at full size and shortened afterwards, because writing index 511 into a
    // vector of 511 bytes would be out of range.
    std::vector<std::uint8_t> sector(512, 0);
    sector[0] = c.first;
    sector[510] = c.at_510;
    sector[511] = c.at_511;
    sector.resize(c.size);
    EXPECT_EQ(LooksLikeBootSector(sector), c.boot_sector);
  }
}

}  // namespace
}  // namespace diskcat::fat
