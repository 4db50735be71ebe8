// CFI images decoded: the tracks laid end to end, and every way the run-length coding can be wrong.

#include "drive/cfi_image.h"

#include <gtest/gtest.h>

#include "drive/drive_error.h"

namespace diskcat::drive {
namespace {

// One track of `sectors` sectors: the literal bytes "AB", then `fill` for the rest.
std::vector<std::uint8_t> Track(unsigned sectors, std::uint8_t fill) {
  const unsigned run = sectors * 512 - 2;
  return {7, 0, 2, 0, 'A', 'B', static_cast<std::uint8_t>(run), static_cast<std::uint8_t>(0x80 | (run >> 8)), fill};
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> tracks) {
  std::vector<std::uint8_t> file;
  for (const auto& track : tracks) file.insert(file.end(), track.begin(), track.end());
  return file;
}

TEST(CfiImageTest, TracksLaidEndToEndAreTheRawImage) {
  const DecodedImage image = DecodeCfi(Join({Track(9, 0xF6), Track(9, 0x00)}));
  ASSERT_EQ(image.sectors.size(), 18u);
  EXPECT_EQ(image.bytes.size(), 18u * 512);
  EXPECT_EQ(image.bytes[0], 'A');
  EXPECT_EQ(image.bytes[1], 'B');
  EXPECT_EQ(image.bytes[4607], 0xF6);
  EXPECT_EQ(image.bytes[4608], 'A');
  EXPECT_EQ(image.bytes[4610], 0x00);
}

TEST(CfiImageTest, DamagedFilesAreAGeneralFailure) {
  struct Case {
    const char* title;
    std::vector<std::uint8_t> file;
  };
  std::vector<std::uint8_t> zero_run = Track(9, 0);
  zero_run[6] = 0;
  zero_run[7] = 0x80;
  std::vector<std::uint8_t> long_literal = Track(9, 0);
  long_literal[2] = 3;
  std::vector<std::uint8_t> cut = Join({Track(9, 0), Track(9, 0)});
  cut.pop_back();
  std::vector<std::uint8_t> odd_size = Track(9, 0);
  odd_size[6] = static_cast<std::uint8_t>(odd_size[6] + 1);
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {8}},
      {"a track of no bytes", {0, 0}},
      {"a run of no bytes", zero_run},
      {"a literal block past the track", long_literal},
      {"cut inside the last track", cut},
      {"a track that is not whole sectors", odd_size},
      {"tracks of two sizes", Join({Track(9, 0), Track(18, 0)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    try {
      DecodeCfi(c.file);
      ADD_FAILURE() << "decoded";
    } catch (const DriveError& error) {
      EXPECT_EQ(error.fault(), DriveFault::kGeneralFailure);
    }
  }
}

}  // namespace
}  // namespace diskcat::drive
