// What the FAT reader asks of its medium: a diskette's boot sector, FAT and root directory in one
// read, and a claimed FAT of gigabytes read only as far as the volume's clusters reach, in
// bounded blocks.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "drive/fat/fat_table.h"
#include "drive/medium.h"
#include "drive/fat/root_directory.h"
#include "listing/listing_format.h"
#include "cmd/listing_writer.h"
#include "listing/tree_listing.h"
#include "cmd_test_support.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

// An image file read with pread, every read recorded.
class RecordingMedium : public drive::Medium {
 public:
  RecordingMedium(const std::string& path, std::uint64_t read_ahead)
      : Medium(read_ahead), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), size_(::lseek(fd_, 0, SEEK_END)) {}
  ~RecordingMedium() override { ::close(fd_); }
  std::uint64_t Size() const override { return size_; }

  std::vector<std::uint64_t> lengths;
  std::uint64_t Total() const {
    std::uint64_t total = 0;
    for (std::uint64_t length : lengths) total += length;
    return total;
  }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    lengths.push_back(out.size());
    ASSERT_EQ(::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(out.size()));
  }

 private:
  int fd_;
  std::uint64_t size_;
};

TEST(FatReadsTest, ADisketteIsListedFromOneRead) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440, {"-v", "SIXTY"});
  for (int i = 0; i < 60; ++i) AddFile(dir, image, "File number " + std::to_string(i) + ".txt", "x");
  RecordingMedium medium(image, 32 * 1024);
  const fat::VolumeDirectory volume = fat::ReadVolumeDirectory(medium);
  EXPECT_EQ(volume.entries.size(), 60u);
  EXPECT_EQ(medium.lengths, std::vector<std::uint64_t>{32 * 1024});
}

TEST(FatReadsTest, AClaimedFatOfGigabytesIsReadOnlyForTheVolumesClustersInBoundedBlocks) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "huge.img", 40000, {"-F", "32", "-s", "1"});
  const std::uint64_t reserved = GetU16(image, 14);
  const std::uint64_t fat_sectors = (30ull << 30) / 512;
  const std::uint64_t clusters = 200000;
  SetU32(image, 36, static_cast<std::uint32_t>(fat_sectors));
  SetU32(image, 32, static_cast<std::uint32_t>(reserved + 2 * fat_sectors + clusters));
  Truncate(image, (reserved + 2 * fat_sectors + clusters) * 512);
  for (const bool tree : {false, true}) {
    RecordingMedium medium(image, 0);
    if (tree) {
      const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      cmd::ListingWriter out(null_fd);
      listing::WriteTreeListing(medium, out);
      out.Finish();
      ::close(null_fd);
    } else {
      fat::ReadVolumeDirectory(medium);
    }
    for (std::uint64_t length : medium.lengths) EXPECT_LE(length, fat::FatTable::kBlockBytes + 4) << tree;
    // The boot sector, the root's cluster, and the entries of the volume's clusters (twice: the
    // root's chain and the free count) with a block's slack.
    EXPECT_LE(medium.Total(), 512 + 512 + 2 * (clusters + 2) * 4 + 2 * fat::FatTable::kBlockBytes) << tree;
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
