/*
 * Checks how an image that repeats another is explained in its result. NameRepeats takes the
 * image, how it was settled and the ScannedImages of the scan, writes the reason and the copy_of
 * fields, and returns true only if the image repeats an earlier one of this scan. ScannedImages
 * carries the earlier images from call to call, so the original has to go through NameRepeats
 * before its copies.
 */
#include "scan/scanned_images.h"

#include <gtest/gtest.h>

namespace diskcat::scan {
namespace {

ImageResult Member(const std::string& member, const std::string& boot, const std::optional<std::string>& sectors) {
  ImageResult image;
  image.path = "box.zip";
  image.member = member;
  image.outcome = Outcome::kCatalogued;
  image.boot_digest = boot;
  image.sector_digest = sectors;
  return image;
}

// The two ways an image is settled: WentIn has no origin, as the image was added with its own
// listing, while FoundIn names the origin that already holds the same listing.
Settled WentIn(const std::string& body_digest) { return {"DISK", "[DISK]\r\n", body_digest, std::nullopt}; }
Settled FoundIn(std::size_t origin) { return {"DISK", "", "listing", origin}; }

const CatalogueNames kNames{"MASTER.CAT", "RUN.CAT"};
// SHA-256 digests are 32 bytes.
const std::string kSectors(32, 's');
const std::string kOtherSectors(32, 'o');

TEST(ScannedImagesTest, AnImageFoundInACatalogueFileIsNamedWithThatFileOnly) {
  ScannedImages images;
  // A catalogue file is no image of this scan, so there is nothing for copy_of to point to.
  for (const auto& [origin, reason] : {std::pair{kMasterOrigin, "in MASTER.CAT"}, std::pair{kRunFileOrigin, "in RUN.CAT"}}) {
    ImageResult image = Member("a.img", "boot", kSectors);
    EXPECT_FALSE(NameRepeats(image, FoundIn(origin), images, kNames));
    EXPECT_EQ(image.reason, reason);
    EXPECT_EQ(image.copy_of, std::nullopt);
  }
}

TEST(ScannedImagesTest, AnImageThatRepeatsOneOfThisScanNamesTheFirst) {
  ScannedImages images;
  // Taken before the original is recorded, because this is the number the original then gets;
  // afterwards it would belong to the next image.
  const std::size_t first = images.NextOrigin();
  ImageResult original = Member("a.img", "boot", kSectors);
  EXPECT_FALSE(NameRepeats(original, WentIn("listing"), images, kNames));
  EXPECT_EQ(original.reason, "");

  ImageResult copy = Member("b.img", "boot", kSectors);
  EXPECT_TRUE(NameRepeats(copy, FoundIn(first), images, kNames));
  EXPECT_EQ(copy.reason, "a copy of box.zip: a.img");
  EXPECT_EQ(copy.copy_of, "box.zip");
  EXPECT_EQ(copy.copy_of_member, "a.img");

  // The same listing with other sectors is not a copy, so only the reason names the first image.
  ImageResult other = Member("c.img", "boot", kOtherSectors);
  EXPECT_TRUE(NameRepeats(other, FoundIn(first), images, kNames));
  EXPECT_EQ(other.reason, "the same listing as box.zip: a.img");
  EXPECT_EQ(other.copy_of, std::nullopt);

  // Sectors that could not be read make no copy.
  ImageResult unread = Member("d.img", "boot", std::nullopt);
  EXPECT_TRUE(NameRepeats(unread, FoundIn(first), images, kNames));
  EXPECT_EQ(unread.reason, "the same listing as box.zip: a.img");
}

TEST(ScannedImagesTest, ACopyUnderAnotherNameGoesInAndIsNamed) {
  ScannedImages images;
  ImageResult original = Member("a.img", "boot", kSectors);
  // Called only to record the original, which the later images are compared with.
  NameRepeats(original, WentIn("listing"), images, kNames);
  ImageResult renamed = Member("b.img", "boot", kSectors);
  renamed.reason = "[DISK] is already catalogued; renamed [DISK~2]";
  // No origin is given here, so the copy is found by its digests, and the note is added after the
  // reason already there.
  EXPECT_TRUE(NameRepeats(renamed, WentIn("listing"), images, kNames));
  EXPECT_EQ(renamed.reason, "[DISK] is already catalogued; renamed [DISK~2]; a copy of box.zip: a.img");
  // Each round changes one digest, the boot sector's or the listing's, and either is enough to
  // make it no copy although the sectors agree.
  for (const auto& [boot, body] : {std::pair{"other boot", "listing"}, std::pair{"boot", "other listing"}}) {
    ImageResult different = Member("c.img", boot, kSectors);
    EXPECT_FALSE(NameRepeats(different, WentIn(body), images, kNames)) << boot << " " << body;
    EXPECT_EQ(different.copy_of, std::nullopt);
  }
}

}  // namespace
}  // namespace diskcat::scan
