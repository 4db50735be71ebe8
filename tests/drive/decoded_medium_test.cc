// A decoded image's recorded faults surface only in the reads that touch them; opening an image
// held in memory tells its kind the way a file's is told.

#include "drive/decoded_image.h"

#include <gtest/gtest.h>

#include "drive/drive_error.h"
#include "drive/medium.h"
#include "imagedisk_fixture.h"

namespace diskcat::drive {
namespace {

// Only a DriveError is turned into a result; another exception type escapes and fails the test.
DriveFault FaultOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DriveError& error) {
    return error.fault();
  }
  // This works only while no action under test can raise kNotReady itself, as the two would look
  // the same.
  return DriveFault::kNotReady;  // stands for "no fault" here
}

// With 512-byte sectors, reading 2 bytes at 511 reaches into bad sector 1, while 1 byte there does
// not. Reading 513 bytes at 1024 touches byte 1536, the start of missing sector 3. A read over
// both bad sectors reports the first, and one past the end at 2048 is a sector not found.
TEST(DecodedMediumTest, OnlyReadsThatTouchABadSectorFail) {
  DecodedMedium medium(DecodedImage::FromRaw(std::vector<std::uint8_t>(4 * 512, 7), 512,
                                             {SectorState::kGood, SectorState::kDataError, SectorState::kGood,
                                              SectorState::kMissing}));
  struct Case {
    std::uint64_t offset, length;
    DriveFault fault;
  };
  const Case cases[] = {
      {0, 512, DriveFault::kNotReady},          {511, 1, DriveFault::kNotReady},
      {511, 2, DriveFault::kDataError},         {1024, 512, DriveFault::kNotReady},
      {1024, 513, DriveFault::kSectorNotFound}, {0, 2048, DriveFault::kDataError},
      {2048, 1, DriveFault::kSectorNotFound},   {1536, 1, DriveFault::kSectorNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
    EXPECT_EQ(FaultOf([&] { medium.Read(c.offset, c.length); }), c.fault);
  }
}

TEST(DecodedMediumTest, WritesAreRefusedAsAReadOnlyFormat) {
  DecodedMedium medium(DecodedImage::FromRaw(std::vector<std::uint8_t>(1024, 0), 512));
  const std::uint8_t byte = 1;
  EXPECT_EQ(FaultOf([&] { medium.Write(0, std::span(&byte, 1)); }), DriveFault::kReadOnlyFormat);
  // The refused write must leave the old byte in place.
  EXPECT_EQ(medium.Read(0, 1)[0], 0);
}

// The second sector has no data but still counts in the size, so the image measures 1024 bytes and
// the fault appears only when that sector is read.
TEST(OpenImageBytesTest, AnImageInMemoryIsToldByItsContent) {
  const std::vector<std::uint8_t> imd = testing::ImageDiskFile({{0, 0, {{1, 2, 0x42}, {2, 0, 0}}}});
  std::unique_ptr<Medium> medium = OpenImageBytes(imd);
  ASSERT_EQ(medium->Size(), 1024u);
  EXPECT_EQ(medium->Read(0, 512), std::vector<std::uint8_t>(512, 0x42));
  EXPECT_EQ(FaultOf([&] { medium->Read(512, 1); }), DriveFault::kSectorNotFound);
  const std::uint8_t byte = 1;
  EXPECT_EQ(FaultOf([&] { medium->Write(0, std::span(&byte, 1)); }), DriveFault::kReadOnlyFormat);
  // A recognised start with a damaged rest must fail on opening, not be taken for a raw image.
  EXPECT_EQ(FaultOf([] { OpenImageBytes(std::vector<std::uint8_t>{'I', 'M', 'D', ' ', 'x'}); }),
            DriveFault::kGeneralFailure);
  EXPECT_EQ(FaultOf([] { OpenImageBytes(std::vector<std::uint8_t>{'T', 'D', 0, 0x15, 1, 2, 3}); }),
            DriveFault::kGeneralFailure);
}

}  // namespace
}  // namespace diskcat::drive

namespace diskcat::drive {
namespace {

// Sectors are 4 bytes here and stored out of order, so a reader that took the stored bytes as one
// run would fail.
TEST(DecodedMediumTest, AReadAcrossSectorsJoinsFilledAndStoredOnes) {
  // Sector 0 is filled with 5Ah, sector 1 stored in the bytes at 3, sector 2 stored at 0.
  DecodedImage image;
  image.sector_bytes = 4;
  image.bytes = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};
  image.sectors = {{0, SectorState::kGood, true, 0x5A}, {3, SectorState::kGood, false, 0}, {0, SectorState::kGood, false, 0}};
  DecodedMedium medium(std::move(image));
  ASSERT_EQ(medium.Size(), 12u);
  // Bytes 2 and 3 come from the fill, 4 to 7 are "defg" stored from index 3, and 8 to 10 are the
  // first three bytes of sector 2, "abc" from index 0.
  EXPECT_EQ(medium.Read(2, 9), (std::vector<std::uint8_t>{0x5A, 0x5A, 'd', 'e', 'f', 'g', 'a', 'b', 'c'}));
  EXPECT_EQ(medium.Read(5, 1), (std::vector<std::uint8_t>{'e'}));
}

}  // namespace
}  // namespace diskcat::drive
