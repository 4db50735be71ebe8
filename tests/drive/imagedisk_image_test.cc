// The ImageDisk parser: where each recorded sector lands, what each sector type reads as, and
// what a cut or damaged file gives.

#include "drive/imagedisk_image.h"

#include <gtest/gtest.h>

#include "drive/drive_error.h"
#include "imagedisk_fixture.h"

namespace diskcat::drive::testing {
namespace {

// The decoded image laid out as raw sectors, with the state of each.
struct FlatImageDisk {
  std::vector<std::uint8_t> bytes;
  std::vector<SectorState> states;
  std::uint32_t sector_bytes;
};

// Keeps the order of image.sectors and gives each sector sector_bytes bytes, so sector n starts at
// n * sector_bytes. Missing sectors become zeros to hold that spacing; the states tell them from
// sectors recorded as zeros.
FlatImageDisk FlattenImageDisk(std::vector<std::uint8_t> file) {
  const DecodedImage image = DecodeImageDisk(std::move(file));
  FlatImageDisk flat{{}, {}, image.sector_bytes};
  for (const DecodedSector& sector : image.sectors) {
    flat.states.push_back(sector.state);
    if (sector.state == SectorState::kMissing) {
      flat.bytes.insert(flat.bytes.end(), image.sector_bytes, 0);
    } else if (sector.filled) {
      // A filled sector has only its one byte value; the others are slices of image.bytes starting
      // at sector.at.
      flat.bytes.insert(flat.bytes.end(), image.sector_bytes, sector.fill);
    } else {
      flat.bytes.insert(flat.bytes.end(), image.bytes.begin() + sector.at, image.bytes.begin() + sector.at + image.sector_bytes);
    }
  }
  return flat;
}

DriveFault ImageDiskFaultOf(std::vector<std::uint8_t> file) {
  try {
    DecodeImageDisk(file);
  } catch (const DriveError& error) {
    return error.fault();
  }
  ADD_FAILURE() << "decoded";
  // Reached only when decoding succeeded. The failure is already recorded, and this value also
  // differs from the kGeneralFailure the tests expect.
  return DriveFault::kNotReady;
}

TEST(ImageDiskTest, EachSectorTypeReadsAsRecorded) {
  struct Case {
    std::uint8_t type;
    SectorState state;
    std::uint8_t byte;  // every byte of the decoded sector
  };
  const Case cases[] = {
      {0, SectorState::kMissing, 0x00}, {1, SectorState::kGood, 0x11},      {2, SectorState::kGood, 0x22},
      {3, SectorState::kGood, 0x33},    {4, SectorState::kGood, 0x44},      {5, SectorState::kDataError, 0x55},
      {6, SectorState::kDataError, 0x66}, {7, SectorState::kDataError, 0x77}, {8, SectorState::kDataError, 0x88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Sector 1 is good in every case, so a sector of type 0 still has a neighbour that must decode
    // unharmed. Bytes 512 and 1023 are the first and last of sector 2.
    const FlatImageDisk image = FlattenImageDisk(ImageDiskFile({{0, 0, {{1, 1, 0xAA}, {2, c.type, c.byte}}}}));
    ASSERT_EQ(image.bytes.size(), 1024u);
    ASSERT_EQ(image.states.size(), 2u);
    EXPECT_EQ(image.states[0], SectorState::kGood);
    EXPECT_EQ(image.states[1], c.state);
    EXPECT_EQ(image.bytes[0], 0xAA);
    EXPECT_EQ(image.bytes[512], c.byte);
    EXPECT_EQ(image.bytes[1023], c.byte);
  }
}

TEST(ImageDiskTest, SectorsLandByCylinderHeadAndNumber) {
  // Interleaved numbers, two heads, and cylinder 1 never recorded.
  const FlatImageDisk image = FlattenImageDisk(ImageDiskFile({
      {0, 0, {{2, 2, 0x02}, {1, 2, 0x01}, {3, 2, 0x03}}},
      {0, 1, {{1, 2, 0x11}, {3, 2, 0x13}, {2, 2, 0x12}}},
      {2, 1, {{3, 2, 0x53}}, 2, 5, 0xC0},  // with cylinder and head maps
  }));
  ASSERT_EQ(image.sector_bytes, 512u);
  ASSERT_EQ(image.states.size(), 3u * 2 * 3);
  // Index is (cylinder * 2 + head) * 3 + number - 1, so cylinder 2, head 1, sector 3 lands at (4 +
  // 1) * 3 + 2 = 17. A zero stands for a sector never recorded, which is why no fill above is
  // zero.
  const std::uint8_t expected[] = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53};
  for (std::size_t sector = 0; sector < 18; ++sector) {
    SCOPED_TRACE(sector);
    EXPECT_EQ(image.bytes[sector * 512 + 100], expected[sector]);
    EXPECT_EQ(image.states[sector], expected[sector] != 0 ? SectorState::kGood : SectorState::kMissing);
  }
}

TEST(ImageDiskTest, ASizeTableGivesEachSectorItsSize) {
  ImdTrack track{0, 0, {{1, 1, 0x5A}, {2, 2, 0xA5}}};
  // FFh says that the sizes come from a table after the sector numbers; the fixture writes 512 for
  // each sector.
  track.size_code = 0xFF;
  const FlatImageDisk image = FlattenImageDisk(ImageDiskFile({track}));
  ASSERT_EQ(image.bytes.size(), 1024u);
  // Bytes 511 and 512 lie on either side of the border between the sectors, so a wrong size would
  // show here.
  EXPECT_EQ(image.bytes[511], 0x5A);
  EXPECT_EQ(image.bytes[512], 0xA5);
}

TEST(ImageDiskTest, ACutFileKeepsTheSectorsBeforeTheCut) {
  const std::vector<std::uint8_t> whole = ImageDiskFile({{0, 0, {{1, 1, 0x01}, {2, 1, 0x02}}}, {1, 0, {{1, 1, 0x03}, {2, 1, 0x04}}}});
  // Cut inside cylinder 1's second sector: three sectors remain, the fourth is missing.
  std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 100);
  // The last record is a type byte and 512 data bytes, and the cut leaves 413 of those 513. The
  // sector still counts, as missing, because the track's number list stands before the cut.
  const FlatImageDisk image = FlattenImageDisk(cut);
  ASSERT_EQ(image.states.size(), 4u);
  EXPECT_EQ(image.states[2], SectorState::kGood);
  EXPECT_EQ(image.bytes[2 * 512], 0x03);
  EXPECT_EQ(image.states[3], SectorState::kMissing);
}

TEST(ImageDiskTest, DamagedFilesAreAGeneralFailure) {
  const std::vector<std::uint8_t> good = ImageDiskFile({{0, 0, {{1, 1, 0x01}}}});
  // Counted back from the end: 512 data bytes, the type, the one sector number and the five track
  // bytes. From there track + 2 is the head, track + 4 the size code and track + 6 the sector
  // type.
  const std::size_t track = good.size() - 512 - 1 - 1 - 5;  // where the track record starts
  struct Case {
    const char* title;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"mode past 5", track, 6},      {"head 2", track + 2, 2},     {"sector size code 7", track + 4, 7},
      {"sector type 9", track + 6, 9}, {"not IMD", 0, 'X'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<std::uint8_t> file = good;
    file[c.at] = c.value;
    EXPECT_EQ(ImageDiskFaultOf(file), DriveFault::kGeneralFailure);
  }
  SCOPED_TRACE("no end of header");
  // The header is 39 bytes long with its closing 1Ah, so 20 bytes stop short of that mark.
  std::vector<std::uint8_t> headless(good.begin(), good.begin() + 20);
  EXPECT_EQ(ImageDiskFaultOf(headless), DriveFault::kGeneralFailure);
  SCOPED_TRACE("no track at all");
  // Here the header is whole and the file ends right where the first track would start.
  std::vector<std::uint8_t> empty(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(track));
  EXPECT_EQ(ImageDiskFaultOf(empty), DriveFault::kGeneralFailure);
}

TEST(ImageDiskTest, AnImageThatStandsForTooManyBytesIsRefused) {
  // One 8 KiB sector numbered 255 on cylinder 255 stands for 256 x 255 sectors of 8 KiB.
  ImdTrack far{255, 0, {{255, 2, 0}, {1, 2, 0}}};
  far.size_code = 6;
  EXPECT_EQ(ImageDiskFaultOf(ImageDiskFile({far})), DriveFault::kGeneralFailure);
}

}  // namespace
}  // namespace diskcat::drive::testing
