// Where recorded sectors land in raw order, and which copy of a sector recorded twice is read:
// the same rule for ImageDisk and Teledisk, which both lay their sectors out through it.

#include "drive/sector_layout.h"

#include <gtest/gtest.h>

#include "drive/drive_error.h"
#include "drive/imagedisk_image.h"
#include "drive/teledisk_image.h"
#include "imagedisk_fixture.h"
#include "teledisk_fixture.h"

namespace diskcat::drive::testing {
namespace {

enum class Copy { kGood, kDataError, kNoData };

struct Read {
  SectorState state;
  std::uint8_t byte;  // the sector's first byte
};

Read SectorOne(const DecodedImage& image) {
  const DecodedSector& sector = image.sectors.at(0);
  return {sector.state, sector.filled ? sector.fill : image.bytes.at(sector.at)};
}

ImdSector ImageDiskCopy(Copy copy, std::uint8_t fill) {
  const std::uint8_t type = copy == Copy::kGood ? 1 : copy == Copy::kDataError ? 5 : 0;
  return {1, type, fill};
}

TdSector TelediskCopy(Copy copy, std::uint8_t fill) {
  TdSector sector = RawSector(1, fill);
  if (copy == Copy::kDataError) sector.flags = 0x02;
  if (copy == Copy::kNoData) sector.flags = 0x10;
  return sector;
}

// Sector 1 of cylinder 0 recorded twice, the first copy filled with 11h, the second with 22h; a
// second sector keeps the track's geometry whatever the copies are.
TEST(SectorLayoutTest, ASectorRecordedTwiceKeepsAGoodCopyAndOfTwoGoodOnesTheFirst) {
  struct Case {
    const char* title;
    Copy first;
    Copy second;
    Read read;
  };
  const Case cases[] = {
      {"both good", Copy::kGood, Copy::kGood, {SectorState::kGood, 0x11}},
      {"a data error, then good", Copy::kDataError, Copy::kGood, {SectorState::kGood, 0x22}},
      {"good, then a data error", Copy::kGood, Copy::kDataError, {SectorState::kGood, 0x11}},
      {"two data errors", Copy::kDataError, Copy::kDataError, {SectorState::kDataError, 0x11}},
      {"no data, then good", Copy::kNoData, Copy::kGood, {SectorState::kGood, 0x22}},
      {"good, then no data", Copy::kGood, Copy::kNoData, {SectorState::kGood, 0x11}},
      {"a data error, then no data", Copy::kDataError, Copy::kNoData, {SectorState::kDataError, 0x11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const DecodedImage imagedisk = DecodeImageDisk(ImageDiskFile({
        {0, 0, {ImageDiskCopy(c.first, 0x11), {2, 1, 0x33}}},
        {0, 0, {ImageDiskCopy(c.second, 0x22)}},
    }));
    const DecodedImage teledisk = DecodeTeledisk(TelediskFile({
        {0, 0, {TelediskCopy(c.first, 0x11), RawSector(2, 0x33)}},
        {0, 0, {TelediskCopy(c.second, 0x22)}},
    }));
    for (const DecodedImage* image : {&imagedisk, &teledisk}) {
      SCOPED_TRACE(image == &imagedisk ? "ImageDisk" : "Teledisk");
      ASSERT_EQ(image->sectors.size(), 2u);
      const Read read = SectorOne(*image);
      EXPECT_EQ(read.state, c.read.state);
      EXPECT_EQ(read.byte, c.read.byte);
    }
  }
}

TEST(SectorLayoutTest, SectorsLandByCylinderHeadAndNumberFromTheLowestNumberSeen) {
  RecordedSector sector;
  sector.size = 256;
  sector.state = SectorState::kGood;
  sector.filled = true;
  std::vector<RecordedSector> sectors;
  // Cylinders 0 and 2 (1 never recorded), two heads, sectors numbered 3 to 5.
  for (const std::uint8_t cylinder : {0, 2}) {
    for (const std::uint8_t head : {0, 1}) {
      for (const std::uint8_t number : {5, 3, 4}) {
        sector.cylinder = cylinder;
        sector.head = head;
        sector.number = number;
        sector.fill = static_cast<std::uint8_t>(cylinder << 4 | head << 3 | number);
        sectors.push_back(sector);
      }
    }
  }
  sectors.push_back({.cylinder = 1, .head = 0, .number = 9, .size = 512});  // another size: left out
  const DecodedImage image = LayOutSectors(sectors, {}, 1 << 20);
  ASSERT_EQ(image.sector_bytes, 256u);
  ASSERT_EQ(image.sectors.size(), 3u * 2 * 3);
  for (std::size_t n = 0; n < image.sectors.size(); ++n) {
    SCOPED_TRACE(n);
    const unsigned cylinder = n / 6, head = n / 3 % 2, number = 3 + n % 3;
    if (cylinder == 1) {
      EXPECT_EQ(image.sectors[n].state, SectorState::kMissing);
    } else {
      EXPECT_EQ(image.sectors[n].state, SectorState::kGood);
      EXPECT_EQ(image.sectors[n].fill, cylinder << 4 | head << 3 | number);
    }
  }
  EXPECT_THROW(LayOutSectors(sectors, {}, 3 * 2 * 3 * 256 - 1), DriveError);
}

}  // namespace
}  // namespace diskcat::drive::testing
