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

// A cut file keeps what the blocks before the cut stand for, in whole sectors; the sectors after
// it are past the image's end.
TEST(CfiImageTest, ACutFileKeepsTheSectorsDecodedBeforeTheCut) {
  // The second track: "AB" literally, then 600 bytes of 'C', then the rest 'D' (a block cut
  // inside it keeps its bytes before the cut).
  std::vector<std::uint8_t> literal(600, 'C');
  std::vector<std::uint8_t> second = {0, 0, 2, 0x00, 'A', 'B', 0x58, 0x02};
  second.insert(second.end(), literal.begin(), literal.end());
  const unsigned run = 9 * 512 - 602;
  second.insert(second.end(), {static_cast<std::uint8_t>(run), static_cast<std::uint8_t>(0x80 | (run >> 8)), 'D'});
  second[0] = static_cast<std::uint8_t>(second.size() - 2);
  second[1] = static_cast<std::uint8_t>((second.size() - 2) >> 8);
  const std::vector<std::uint8_t> file = Join({Track(9, 0xF6), second});
  struct Case {
    const char* title;
    std::size_t cut;  // bytes of the second track kept
    std::size_t sectors;
  };
  const Case cases[] = {
      {"inside the second track's length", 1, 9},
      {"inside the literal block, before a whole sector", 8 + 500, 9},
      {"inside the literal block, past a whole sector", 8 + 600 - 1, 10},
      {"before the run's byte", second.size() - 1, 10},
      {"whole", second.size(), 18},
  };
  const std::size_t first = Track(9, 0xF6).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const DecodedImage image = DecodeCfi(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(first + c.cut)));
    ASSERT_EQ(image.sectors.size(), c.sectors);
    EXPECT_EQ(image.bytes[4607], 0xF6);
    if (c.sectors > 9) {
      EXPECT_EQ(image.bytes[4608 + 511], 'C');
    }
  }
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
  const std::vector<std::uint8_t> whole = Track(9, 0);
  const std::vector<std::uint8_t> first_track_cut(whole.begin(), whole.end() - 1);
  std::vector<std::uint8_t> odd_size = Track(9, 0);
  odd_size[6] = static_cast<std::uint8_t>(odd_size[6] + 1);
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {8}},
      {"a track of no bytes", {0, 0}},
      {"a run of no bytes", zero_run},
      {"a literal block past the track", long_literal},
      {"cut inside the first track: nothing tells it is CFI", first_track_cut},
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
