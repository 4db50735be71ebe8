// A damaged boot sector may claim gigabytes of FAT on a sparse image: `dir A:` reads only the
// entries it needs, in bounded blocks, and stays within 64 MiB of address space.

#include <gtest/gtest.h>

#include "cmd_test_support.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

constexpr std::uint64_t kSector = 512;

struct HugeFatCase {
  const char* title;
  std::uint64_t fat_bytes;      // what the boot sector claims for each of the two FATs
  std::uint64_t data_clusters;  // one sector each
};

const HugeFatCase kHugeFats[] = {
    {"4 GiB of FAT", 4ull << 30, 80000},
    {"30 GiB of FAT", 30ull << 30, 80000},
    {"a FAT for a quarter of a billion clusters", 1ull << 30, 0x0FFFFFF0 - 16},
};

// An mkfs.fat FAT32 image whose boot sector claims `c.fat_bytes` per FAT, grown sparse to the size
// it then claims, with its root directory moved to where the claimed layout puts cluster 2.
std::string HugeFatImage(const TempDir& dir, const HugeFatCase& c) {
  const std::string image = MakeWithMkfs(dir, "huge.img", 40000, {"-F", "32", "-s", "1"});
  AddFile(dir, image, "HELLO.TXT", "hello\n");
  const ImageLayout before = LayoutOf(image);
  const std::string root = ReadFile(image).substr(before.ClusterOffset(before.root_cluster), kSector);
  const std::uint64_t reserved = GetU16(image, 14);
  const std::uint64_t fat_sectors = c.fat_bytes / kSector;
  const std::uint64_t total = reserved + 2 * fat_sectors + c.data_clusters;
  SetU32(image, 36, static_cast<std::uint32_t>(fat_sectors));
  SetU32(image, 32, static_cast<std::uint32_t>(total));
  Truncate(image, total * kSector);
  const ImageLayout after = LayoutOf(image);
  std::string bytes = root;
  for (std::size_t at = 0; at < bytes.size(); ++at) SetByte(image, after.ClusterOffset(after.root_cluster) + at, bytes[at]);
  return image;
}

TEST(HugeFatTest, DirReadsOnlyWhatItNeedsWithin64MiB) {
  for (const HugeFatCase& c : kHugeFats) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string image = HugeFatImage(dir, c);
    for (const char* command : {"dir A:", "dir A: /s"}) {
      RunOptions options;
      options.address_space_limit = 64ull << 20;
      options.timeout_seconds = 60;  // a guard against hangs, not a speed target
      const RunResult run = Interpreter(command, image, options);
      EXPECT_FALSE(run.timed_out) << command;
      EXPECT_EQ(run.status, 0) << command << ": " << run.err;
      EXPECT_EQ(run.err, "") << command;
      EXPECT_NE(run.out.find("\r\nHELLO    TXT             6 "), std::string::npos) << command << run.out;
      EXPECT_NE(run.out.find(" bytes free\r\n"), std::string::npos) << command;
    }
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
