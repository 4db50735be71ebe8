/*
 * Compares the text a scan gives its user, the JSON line for each image and the progress line,
 * with exact strings, and checks how archives are told from images. The functions get all they
 * need as arguments, elapsed seconds included, so no clock or file is involved.
 */
#include "scan/scan_report.h"

#include <gtest/gtest.h>

#include "scan/archive_magic.h"
#include "scan/scan_progress.h"

namespace diskcat::scan {
namespace {

TEST(ScanReportTest, OneObjectPerImage) {
  ImageResult image;
  image.path = "box/a.zip";
  image.member = "disk.img";
  image.outcome = Outcome::kRenamed;
  image.reason = "taken";
  EXPECT_EQ(ReportLine(image, "GAMES~2"),
            R"({"path":"box/a.zip","member":"disk.img","name":"GAMES~2","outcome":"renamed","reason":"taken"})");
  // A fresh ImageResult counts as damaged until an outcome is set. The absent member and the empty
  // name leave their keys out of the object.
  ImageResult damaged;
  damaged.path = "b.img";
  damaged.reason = "General failure reading drive A";
  EXPECT_EQ(ReportLine(damaged, ""), R"({"path":"b.img","outcome":"damaged","reason":"General failure reading drive A"})");
}

// The time left is the remaining images over the rate so far: 30 in 3 s is 10 per second, so the
// other 970 take 97 s, or 1 min 37 s.
TEST(ScanReportTest, ProgressSaysDoneOfAllRateAndTimeLeft) {
  EXPECT_EQ(ProgressText(0, 10, 0.0), "0 of 10 images");
  EXPECT_EQ(ProgressText(50, 200, 2.0), "50 of 200 images, 25 per second, 6 s left");
  EXPECT_EQ(ProgressText(30, 1000, 3.0), "30 of 1000 images, 10 per second, 1 min 37 s left");
  EXPECT_EQ(ProgressText(40, 40, 4.0), "40 of 40 images, 10 per second");
}

TEST(ScanReportTest, ProgressEstimatesOnlyOnceThereIsEnoughToGoOn) {
  const struct {
    std::uint64_t done;
    double elapsed;
  } too_little[] = {{20, 1.1}, {5, 1.0}, {19, 60.0}, {1000, 0.5}};
  // Each pair falls short in images or in seconds: 19 images are too few even after a minute, and
  // 1000 are too early at half a second.
  for (const auto& c : too_little) {
    EXPECT_EQ(ProgressText(c.done, 5000, c.elapsed), std::to_string(c.done) + " of 5000 images") << c.elapsed;
  }
  EXPECT_EQ(ProgressText(20, 5000, 2.0), "20 of 5000 images, 10 per second, 8 min 18 s left");
}

TEST(ScanReportTest, ArchivesAreToldFromImagesByTheirFirstBytes) {
  const struct {
    std::vector<std::uint8_t> start;
    bool archive;
  } cases[] = {
      {{'P', 'K', 3, 4}, true}, {{0x1F, 0x8B, 8}, true}, {{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}, true},
      {{0xEB, 0x3C, 0x90}, false}, {{'P', 'K'}, false}, {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(MayBeArchive(c.start), c.archive);
  // A tar file has no mark at its start; "ustar" stands at offset 257 of its 512-byte header, so a
  // shorter head could not show it.
  std::vector<std::uint8_t> tar(512, 0);
  std::copy_n("ustar", 5, tar.begin() + 257);
  EXPECT_TRUE(MayBeArchive(tar));
}

}  // namespace
}  // namespace diskcat::scan
