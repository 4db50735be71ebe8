// Images shorter than their file system, and diskettes of DOS 1.x whose boot sectors hold no
// parameter block.

#include <gtest/gtest.h>

#include "cmd_test_support.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {


// A 1.44 MB diskette whose directory DOCS lies in the first data cluster after the root's files.
std::string CutDiskette(const TempDir& dir) {
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "CUT"});
  AddFile(dir, image, "README.TXT", "read me");
  AddDirectory(image, "DOCS");
  AddFile(dir, image, "DOCS/NOTES.TXT", std::string(20000, 'n'));
  return image;
}

TEST(CutImageTest, TheRootListsWhileItsSectorsAreThereAndASubdirectoryPastTheEndFailsWhenRead) {
  TempDir dir;
  const std::string image = CutDiskette(dir);
  const RunResult whole_root = Interpreter("dir A:", image);
  const RunResult whole_tree = Interpreter("dir A: /s", image);
  ASSERT_EQ(whole_tree.status, 0) << whole_tree.err;
  const ImageLayout layout = LayoutOf(image);
  const std::uint64_t docs = layout.ClusterOffset(FirstClusterOf(image, FindRootRecord(image, "DOCS")));
  struct Case {
    const char* title;
    std::uint64_t size;
    const char* root;  // empty: the whole listing
    const char* tree;
  };
  const Case cases[] = {
      {"one sector short", 1474560 - 512, "", ""},
      {"cut after the subdirectory", docs + 512, "", ""},
      {"cut before the subdirectory", docs, "", kSectorNotFound},
      {"cut after the root directory", layout.data_offset, "", kSectorNotFound},
      {"cut inside the root directory", layout.data_offset - 512, kSectorNotFound, kSectorNotFound},
      {"cut inside the second FAT", layout.root_offset - 512, kSectorNotFound, kSectorNotFound},
      {"boot sector only", 512, kSectorNotFound, kSectorNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WriteFile(dir.File("cut.img"), ReadFile(image).substr(0, c.size));
    ExpectRootAndTree(dir.File("cut.img"), c.root, whole_root.out, c.tree, whole_tree.out);
  }
}

TEST(CutImageTest, ABootSectorClaimingMoreSectorsThanTheImageHoldsStillLists) {
  TempDir dir;
  const std::string image = CutDiskette(dir);
  const RunResult before = Interpreter("dir A:", image);
  SetU16(image, 19, 3000);  // as many as its FAT can hold
  const RunResult after = Interpreter("dir A:", image);
  EXPECT_EQ(after.err, "");
  // Only the free count changes: the clusters past the image count as free.
  EXPECT_EQ(ListingLines(after.out).size(), ListingLines(before.out).size());
  EXPECT_NE(after.out.find("README   TXT"), std::string::npos);
}

// DOS 1.x wrote no parameter block: the boot sector's fields are left as zeros here, and the
// media byte at the start of the FAT tells the geometry.
TEST(Dos1DisketteTest, GeometryComesFromTheMediaByte) {
  struct Case {
    unsigned kilobytes;
    std::uint8_t media;
  };
  for (const Case& c : {Case{160, 0xFE}, Case{180, 0xFC}, Case{320, 0xFF}, Case{360, 0xFD}}) {
    SCOPED_TRACE(c.kilobytes);
    TempDir dir;
    const std::string image = MakeWithMformat(dir, "a.img", c.kilobytes);
    AddFile(dir, image, "COMMAND.COM", std::string(4000, 'c'));
    AddDirectory(image, "SUB");
    AddFile(dir, image, "SUB/FILE.TXT", "inside");
    ASSERT_EQ(GetByte(image, 512), c.media);
    ASSERT_EQ(GetByte(image, 21), c.media);  // the parameter block agrees with DOS 1.x
    const RunResult with_bpb = Interpreter("dir A: /s", image);
    ASSERT_EQ(with_bpb.status, 0) << with_bpb.err;
    FillBytes(image, 0, 62, 0);
    const RunResult without = Interpreter("dir A: /s", image);
    EXPECT_EQ(without.status, 0) << without.err;
    // Without an extended parameter block there is no serial number to show.
    std::string expected = with_bpb.out;
    const std::size_t serial = expected.find(" Volume Serial Number is ");
    ASSERT_NE(serial, std::string::npos);
    expected.erase(serial, expected.find("\r\n", serial) + 2 - serial);
    EXPECT_EQ(without.out, expected);
  }
}

TEST(Dos1DisketteTest, OtherMediaBytesAndDamagedFatsAreNotGuessed) {
  for (const std::uint8_t media : {0xF0, 0xF8, 0xF9, 0x00}) {
    SCOPED_TRACE(static_cast<int>(media));
    TempDir dir;
    const std::string image = MakeWithMformat(dir, "a.img", 360);
    FillBytes(image, 0, 62, 0);
    SetByte(image, 512, media);
    const RunResult run = Interpreter("dir A:", image);
    EXPECT_EQ(run.err, "General failure reading drive A\r\n");
  }
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 360);
  FillBytes(image, 0, 62, 0);
  SetByte(image, 514, 0x00);  // FDh FFh 00h: not the start of a FAT
  EXPECT_EQ(Interpreter("dir A:", image).err, "General failure reading drive A\r\n");
}

}  // namespace
}  // namespace diskcat::cmd::testing
