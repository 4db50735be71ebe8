// What listing an image may take, told from its first bytes: nothing for a raw image, which is
// read in place; the file and a whole decoded image for any other kind.

#include "scan/listing_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/decoded_image.h"

namespace diskcat::scan {
namespace {

std::vector<std::uint8_t> Head(const std::string& start) {
  std::vector<std::uint8_t> head(start.begin(), start.end());
  head.resize(512, 0);
  return head;
}

TEST(ListingMemoryTest, OnlyImagesThatAreDecodedTakeMemory) {
  std::vector<std::uint8_t> boot = Head("\xEB\x3C\x90MSDOS5.0");
  boot[510] = 0x55;
  boot[511] = 0xAA;
  constexpr std::uint64_t kImage = drive::kMaxImageBytes;
  struct Case {
    const char* title;
    std::vector<std::uint8_t> head;
    std::uint64_t size;
    bool held;
    std::uint64_t memory;
  };
  const Case cases[] = {
      {"a raw FAT image", boot, 1474560, false, 0},
      {"a gzip file, read whole", Head("\x1F\x8B\x08"), 900000, false, 900000 + kImage},
      {"a gzip member, held already", Head("\x1F\x8B\x08"), 900000, true, kImage},
      {"an ImageDisk file larger than any image", Head("IMD 1.18"), 3 * kImage, false, 2 * kImage},
      {"a CopyQM file", Head("CQ\x14"), 200000, false, 200000 + kImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(ListingMemory(c.head, c.size, c.held), c.memory);
  }
}

}  // namespace
}  // namespace diskcat::scan
