#include "scan/sector_digest.h"

#include <gtest/gtest.h>

#include "drive/drive_error.h"
#include "index/content_hashes.h"

namespace diskcat::scan {
namespace {

std::vector<std::uint8_t> Diskette(std::size_t bytes) {
  std::vector<std::uint8_t> image(bytes);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
  return image;
}

std::string DigestOf(std::vector<std::uint8_t> bytes) {
  drive::MemoryMedium medium(std::move(bytes));
  return SectorDigest(medium);
}

TEST(SectorDigestTest, EveryByteOfEverySectorCounts) {
  const std::vector<std::uint8_t> image = Diskette(737280);
  const std::string digest = DigestOf(image);
  EXPECT_EQ(digest.size(), 32u);
  EXPECT_EQ(DigestOf(image), digest);
  // The first byte, one past the digest's chunks, and the last.
  for (const std::size_t at : {std::size_t{0}, std::size_t{256 * 1024}, image.size() - 1}) {
    std::vector<std::uint8_t> changed = image;
    changed[at] ^= 1;
    EXPECT_NE(DigestOf(changed), digest) << at;
  }
  std::vector<std::uint8_t> shorter(image.begin(), image.end() - 512);
  EXPECT_NE(DigestOf(shorter), digest);
}

// The index keeps the hash in hexadecimal; the copy check compares the bytes SectorDigest gives.
TEST(SectorDigestTest, TheIndexRecordGivesTheSameDigestOnlyWhenEverySectorWasRead) {
  const std::vector<std::uint8_t> image = Diskette(368640);
  index::DisketteRecord record;
  record.sectors_sha256 = index::Sha256Of(image);
  record.every_sector_read = true;
  EXPECT_EQ(SectorDigestOfRecord(record), DigestOf(image));
  record.every_sector_read = false;
  EXPECT_EQ(SectorDigestOfRecord(record), std::nullopt);
  // What an index holds is taken only when it is a whole hash.
  EXPECT_EQ(SectorDigestOfHex(record.sectors_sha256), DigestOf(image));
  EXPECT_EQ(SectorDigestOfHex(record.sectors_sha256.substr(2)), std::nullopt);
  EXPECT_EQ(SectorDigestOfHex("zz" + record.sectors_sha256.substr(2)), std::nullopt);
}

TEST(SectorDigestTest, AFileThatCannotBeReadHasNone) {
  EXPECT_EQ(SectorDigestOfFile("/nonexistent/image.img"), std::nullopt);
}

}  // namespace
}  // namespace diskcat::scan
