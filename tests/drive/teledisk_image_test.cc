// The Teledisk reader: each sector encoding, where sectors land, what flagged and failed sectors
// read as, and what a cut, damaged or oversized file gives; the advanced form reads as the normal.

#include "drive/teledisk_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cmd/teledisk_advanced.h"
#include "drive/drive_error.h"
#include "drive/teledisk_inflate.h"
#include "teledisk_fixture.h"

namespace diskcat::drive::testing {
namespace {

// A decoded image laid out flat: one state for each sector, and the sectors' bytes end to end in
// the same order.
struct FlatTeledisk {
  std::vector<std::uint8_t> bytes;
  std::vector<SectorState> states;
};

// Walks the decoder's sectors in the order it gives them, so a test that compares the result
// checks their placement as well. A file the decoder refuses throws DriveError through here;
// TelediskFaultOf is for those.
FlatTeledisk FlattenTeledisk(std::vector<std::uint8_t> file) {
  const DecodedImage image = DecodeTeledisk(std::move(file));
  FlatTeledisk flat;
  for (const DecodedSector& sector : image.sectors) {
    flat.states.push_back(sector.state);
    // A missing sector still takes up its full length, as zeros, so the sectors after it keep
    // their offsets.
    if (sector.state == SectorState::kMissing) {
      flat.bytes.insert(flat.bytes.end(), image.sector_bytes, 0);
    } else if (sector.filled) {
      // A filled sector is spread out from its one fill byte; the others are copied from the
      // image's buffer at `at`.
      flat.bytes.insert(flat.bytes.end(), image.sector_bytes, sector.fill);
    } else {
      flat.bytes.insert(flat.bytes.end(), image.bytes.begin() + sector.at, image.bytes.begin() + sector.at + image.sector_bytes);
    }
  }
  return flat;
}

// The expected contents: it joins what the sectors stand for, not their stored form.
std::vector<std::uint8_t> Concat(const std::vector<TdSector>& sectors) {
  std::vector<std::uint8_t> bytes;
  for (const TdSector& sector : sectors) bytes.insert(bytes.end(), sector.bytes.begin(), sector.bytes.end());
  return bytes;
}

// Gives nullopt when the file decodes. Only DriveError is caught, so another exception fails the
// test instead of passing for a fault.
std::optional<DriveFault> TelediskFaultOf(std::vector<std::uint8_t> file) {
  try {
    DecodeTeledisk(std::move(file));
  } catch (const DriveError& error) {
    return error.fault();
  }
  return std::nullopt;
}

std::vector<std::uint8_t> Advanced(const std::vector<std::uint8_t>& normal, bool with_matches) {
  const std::string packed = cmd::testing::AdvancedTeledisk(std::string(normal.begin(), normal.end()), with_matches);
  return {packed.begin(), packed.end()};
}

// Sectors 1 to 4. The first pattern repeats one value and the second has two different ones, so
// swapped pattern bytes would show in sector 3.
const std::vector<TdSector> kEveryEncoding = {RawSector(1, 7), PatternSector(2, 0xF6, 0xF6), PatternSector(3, 0x12, 0x34),
                                              RunsSector(4)};

TEST(TelediskTest, EachEncodingReadsAsTheBytesItStandsFor) {
  const FlatTeledisk flat = FlattenTeledisk(TelediskFile({{0, 0, kEveryEncoding}}));
  EXPECT_EQ(flat.bytes, Concat(kEveryEncoding));
  EXPECT_EQ(flat.states, std::vector<SectorState>(4, SectorState::kGood));
}

// The fills rise from 10 to 80 in the expected order, so a sector in the wrong place changes the
// bytes.
TEST(TelediskTest, SectorsLandByCylinderHeadAndNumber) {
  // Recorded out of order, sectors numbered from 1: raw order is cylinder, head, sector.
  const FlatTeledisk flat = FlattenTeledisk(TelediskFile({{1, 1, {RawSector(2, 80), RawSector(1, 70)}},
                                          {0, 0, {RawSector(2, 20), RawSector(1, 10)}},
                                          {1, 0, {RawSector(1, 50), RawSector(2, 60)}},
                                          {0, 1, {RawSector(1, 30), RawSector(2, 40)}}}));
  EXPECT_EQ(flat.bytes, Concat({RawSector(1, 10), RawSector(2, 20), RawSector(1, 30), RawSector(2, 40),
                                RawSector(1, 50), RawSector(2, 60), RawSector(1, 70), RawSector(2, 80)}));
}

// The highest number recorded, 6, makes the track six sectors long, which is why sector 5 shows up
// as missing. The two sectors flagged 10h and 20h go into the file as a header alone.
TEST(TelediskTest, FlaggedAndFailedSectorsReadAsTheirFault) {
  TdSector crc_error = RawSector(1, 1);
  crc_error.flags = 0x02;
  TdSector skipped = RawSector(2, 2);
  skipped.flags = 0x10;
  TdSector no_data = RawSector(3, 3);
  no_data.flags = 0x20;
  TdSector bad_check = RawSector(4, 4);
  bad_check.bytes[100] ^= 1;  // the check is worked out on other bytes than those stored
  // Sector 5 is never recorded; sector 6 closes the track.
  const FlatTeledisk flat = FlattenTeledisk(TelediskFile({{0, 0, {crc_error, skipped, no_data, bad_check, RawSector(6, 6)}}}));
  EXPECT_EQ(flat.states, (std::vector<SectorState>{SectorState::kDataError, SectorState::kMissing, SectorState::kMissing,
                                                   SectorState::kDataError, SectorState::kMissing, SectorState::kGood}));
}

// Both orders are tried: the good copy must replace a bad one before it and survive a bad one
// after it. The fills differ, 9 against 1, so the bytes tell which copy was kept.
TEST(TelediskTest, ASectorRecordedTwiceKeepsItsGoodCopy) {
  TdSector bad = RawSector(1, 9);
  bad.flags = 0x02;
  for (const auto& sectors : {std::vector<TdSector>{bad, RawSector(1, 1)}, std::vector<TdSector>{RawSector(1, 1), bad}}) {
    const FlatTeledisk flat = FlattenTeledisk(TelediskFile({{0, 0, sectors}}));
    EXPECT_EQ(flat.states, std::vector<SectorState>{SectorState::kGood});
    EXPECT_EQ(flat.bytes, RawSector(1, 1).bytes);
  }
}

TEST(TelediskTest, ACommentIsPassedOverAndChecked) {
  // The length of 10 is given because the text has a zero byte in it, where a plain C string would
  // end after "made".
  std::vector<std::uint8_t> file = TelediskFile({{0, 0, kEveryEncoding}}, {.comment = std::string("made\0today", 10)});
  EXPECT_EQ(FlattenTeledisk(file).bytes, Concat(kEveryEncoding));
  // 12 bytes of header, then 10 ahead of the text (check, length, date), then the third letter:
  // 'd' turns into 'D' and the comment's check no longer fits.
  file[12 + 10 + 2] ^= 0x20;  // a byte of the comment's text
  EXPECT_EQ(TelediskFaultOf(file), DriveFault::kGeneralFailure);
}

TEST(TelediskTest, ACutFileKeepsTheSectorsBeforeTheCut) {
  // Without the end marker the last sector's data ends the file, so taking one byte off already
  // cuts into it.
  const std::vector<std::uint8_t> whole = TelediskFile({{0, 0, {RawSector(1, 1), RawSector(2, 2)}}}, {.comment = std::nullopt, .end_marker = false});
  struct Cut {
    std::size_t bytes;
    std::vector<SectorState> states;
  };
  // Header, track header, sector header, then the length and encoding byte, then the data: 537
  // bytes. The track header still promises two sectors at each cut below.
  const std::size_t first_sector_end = 12 + 4 + 6 + 3 + 512;
  for (const Cut& cut : {Cut{whole.size(), {SectorState::kGood, SectorState::kGood}},
                         Cut{whole.size() - 1, {SectorState::kGood}},      // inside the second's data
                         Cut{first_sector_end + 3, {SectorState::kGood}},  // inside its header
                         Cut{first_sector_end, {SectorState::kGood}}}) {
    SCOPED_TRACE(cut.bytes);
    EXPECT_EQ(FlattenTeledisk({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut.bytes)}).states, cut.states);
  }
  // Cut before any sector: nothing to read.
  EXPECT_EQ(TelediskFaultOf({whole.begin(), whole.begin() + first_sector_end - 1}), DriveFault::kGeneralFailure);
}

TEST(TelediskTest, DamagedFilesAreAGeneralFailure) {
  const std::vector<std::uint8_t> good = TelediskFile({{0, 0, {RawSector(1, 1), PatternSector(2, 1, 2), RunsSector(3)}}});
  // Offsets into `good`, which has no comment, so its track starts right after the header. The
  // pattern sector's data block takes 7 bytes: length 2, encoding 1, count 2, pattern 2. A change
  // to the sectors of `good` has to be followed here.
  constexpr std::size_t kTrack = 12, kFirst = kTrack + 4, kFirstData = kFirst + 6;
  constexpr std::size_t kSecond = kFirstData + 3 + 512, kSecondData = kSecond + 6, kThirdData = kSecondData + 7 + 6;
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  // Each case changes one byte. The pattern's count goes from 256 to 258, which makes 516 bytes.
  // The run of 100 pairs becomes 101 or 99, for 514 or 510 bytes instead of 512. The literal asks
  // for 200 bytes where 22 are left in the block.
  for (const Damage& damage : {Damage{"signature", 0, 'X'}, Damage{"header check", 10, 0},
                               Damage{"volume of a set", 2, 1},
                               Damage{"track check", kTrack + 3, 0}, Damage{"head 2", kTrack + 2, 2},
                               Damage{"size code 7", kFirst + 3, 7}, Damage{"encoding 3", kFirstData + 2, 3},
                               Damage{"empty data block", kFirstData, 0},
                               Damage{"raw block of the wrong length", kFirstData, 0xFF},
                               Damage{"pattern of the wrong count", kSecondData + 3, 2},
                               Damage{"runs past the sector", kThirdData + 3 + 14 + 1, 101},
                               Damage{"runs short of the sector", kThirdData + 3 + 14 + 1, 99},
                               Damage{"literal past the block", kThirdData + 3 + 1, 200}}) {
    SCOPED_TRACE(damage.what);
    std::vector<std::uint8_t> file = good;
    ASSERT_LT(damage.at, file.size());
    file[damage.at] = damage.value;
    // Damage to the ten bytes under the header's check gets a fresh check, so that the changed
    // field itself has to be refused and not just a check that fails. The "header check" case, at
    // 10, is left as it is.
    if (damage.at < 10) {
      const std::uint16_t crc = TelediskCrc(file, 0, 10);
      file[10] = static_cast<std::uint8_t>(crc & 0xFF);
      file[11] = static_cast<std::uint8_t>(crc >> 8);
    }
    EXPECT_EQ(TelediskFaultOf(file), DriveFault::kGeneralFailure);
  }
  // A header cut inside its check, a file with no tracks, and a track with no sectors.
  EXPECT_EQ(TelediskFaultOf({good.begin(), good.begin() + 11}), DriveFault::kGeneralFailure);
  EXPECT_EQ(TelediskFaultOf(TelediskFile({})), DriveFault::kGeneralFailure);
  EXPECT_EQ(TelediskFaultOf(TelediskFile({{0, 0, {}}})), DriveFault::kGeneralFailure);
}

TEST(TelediskTest, AnImageThatStandsForMoreThanADisketteIsRefused) {
  // 2.88 MB is 80 cylinders of two sides of 36 sectors; one cylinder more is refused.
  for (const auto& [cylinder, fault] : {std::pair<std::uint8_t, std::optional<DriveFault>>{79, std::nullopt},
                                        {80, DriveFault::kGeneralFailure}}) {
    SCOPED_TRACE(int{cylinder});
    // Sectors 1 and 36 are enough to set the track's width; those between need not be recorded.
    // Cylinder 79 gives 80 * 2 * 36 * 512 = 2949120 bytes, just the limit.
    EXPECT_EQ(TelediskFaultOf(TelediskFile({{0, 0, {PatternSector(1, 0, 0), PatternSector(36, 0, 0)}},
                                    {cylinder, 1, {PatternSector(1, 0, 0)}}})),
              fault);
  }
  // A few hundred bytes of file that would stand for 100 cylinders of two sides of 256 sectors,
  // some 26 million bytes.
  EXPECT_EQ(TelediskFaultOf(TelediskFile({{0, 0, {PatternSector(0, 0, 0), PatternSector(255, 0, 0)}}, {99, 1, {PatternSector(1, 0, 0)}}})),
            DriveFault::kGeneralFailure);
}

TEST(TelediskTest, TheAdvancedFormReadsAsTheNormalForm) {
  // The second side repeats the first side's sector data, which gives the packer matches to find.
  const std::vector<std::uint8_t> normal =
      TelediskFile({{0, 0, kEveryEncoding}, {0, 1, kEveryEncoding}}, {.comment = std::string("a comment")});
  for (const bool with_matches : {false, true}) {
    SCOPED_TRACE(with_matches);
    const FlatTeledisk flat = FlattenTeledisk(Advanced(normal, with_matches));
    EXPECT_EQ(flat.bytes, FlattenTeledisk(normal).bytes);
  }
  // Before version 2.0 the advanced form was another compression.
  std::vector<std::uint8_t> old = Advanced(normal, true);
  old[4] = 0x10;
  // The check is worked out again over the changed version byte, so the refusal comes from the
  // version and not from a bad header.
  const std::uint16_t crc = TelediskCrc(old, 0, 10);
  old[10] = static_cast<std::uint8_t>(crc & 0xFF);
  old[11] = static_cast<std::uint8_t>(crc >> 8);
  EXPECT_EQ(TelediskFaultOf(old), DriveFault::kGeneralFailure);
}

// The packed form of `bytes` (the 12 bytes of a header are put before them and taken off again).
std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& bytes, bool with_matches) {
  // With no tracks, comment or end marker this is the bare 12-byte header.
  std::vector<std::uint8_t> normal = TelediskFile({}, {.comment = std::nullopt, .end_marker = false});
  normal.insert(normal.end(), bytes.begin(), bytes.end());
  const std::vector<std::uint8_t> packed = Advanced(normal, with_matches);
  return {packed.begin() + 12, packed.end()};
}

TEST(TelediskInflateTest, PackedBytesComeBackWhole) {
  // Text with repeats near and far (matches, overlapping ones too), then noise: well past the
  // 32K codes after which the adaptive tree is rebuilt.
  std::vector<std::uint8_t> bytes;
  // A fixed seed, so each run packs the same bytes.
  std::mt19937 random(16);
  for (int i = 0; i < 3000; ++i) {
    // Fifty different words give the repeats; the run of 70 z's after every seventh word can be
    // coded as a match that overlaps its own output.
    const std::string word = "WORD" + std::to_string(random() % 50) + (i % 7 == 0 ? std::string(70, 'z') : " ");
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  // The text is coded mostly as matches.
  EXPECT_LT(Pack(bytes, true).size(), Pack(bytes, false).size() / 2);
  // Random bytes seldom match, so they take about one code each: 40000 is past 32768 in both
  // forms.
  for (int i = 0; i < 40000; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
  for (const bool with_matches : {false, true}) {
    SCOPED_TRACE(with_matches);
    const std::vector<std::uint8_t> packed = Pack(bytes, with_matches);
    EXPECT_EQ(InflateTeledisk(packed, SIZE_MAX), bytes);
    // Cut, it gives a start of the bytes; capped, exactly the cap's worth.
    const std::vector<std::uint8_t> cut = InflateTeledisk(std::span(packed).first(packed.size() / 2), SIZE_MAX);
    // An empty result would pass the comparison below without showing anything.
    EXPECT_GT(cut.size(), 0u);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), bytes.begin()));
    // The cap falls inside the text, far short of the whole, so the output has to stop at exactly
    // 1000 bytes even if a match runs across that point.
    EXPECT_EQ(InflateTeledisk(packed, 1000), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1000));
  }
}

}  // namespace
}  // namespace diskcat::drive::testing
