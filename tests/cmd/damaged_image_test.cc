// Drives that cannot be read: one DOS-style line naming the cause, no listing, a quick end.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "cmd_test_support.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

// Expected when the path exists but yields no usable FAT file system, which includes a directory
// and a FIFO.
constexpr const char* kGeneralFailure = "General failure reading drive A\r\n";
// Expected when the path does not exist at all.
constexpr const char* kNotReady = "Not ready reading drive A\r\n";

// Builds a new sound image on each call, so the damage of one case cannot reach another.
std::string Floppy(const TempDir& dir) {
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "DAMAGED"});
  AddTypicalFiles(dir, image);
  return image;
}

// A FAT32 image whose root spans three one-sector clusters, the first two full; returns the second
// cluster, whose link is then damaged.
std::uint32_t TwoClusterFat32Root(const TempDir& dir, std::string& image) {
  // One-sector clusters give nearly 80,000 of them in 40,000 KB; FAT32 needs at least 65,525, and
  // larger clusters would leave too few.
  image = MakeWithMkfs(dir, "a.img", 40000, {"-F", "32", "-s", "1"});
  // A 512-byte cluster holds 16 entries of 32 bytes, so 40 files take 16 + 16 + 8 and the chain
  // has a second link to damage.
  for (int i = 0; i < 40; ++i) AddFile(dir, image, "FILE" + std::to_string(i) + ".TXT", "x");
  const ImageLayout layout = LayoutOf(image);
  // Entries are four bytes each, so with the root at cluster 2 its link is read at fat_offset + 8.
  // The top four bits of an entry are reserved and not part of the cluster number.
  return GetU32(image, layout.fat_offset + 4 * layout.root_cluster) & 0x0FFFFFFF;
}

// Replaces all 32 bits of the entry, and only in the FAT at fat_offset.
void SetFat32Entry(const std::string& image, std::uint32_t cluster, std::uint32_t value) {
  SetU32(image, LayoutOf(image).fat_offset + 4 * cluster, value);
}

// One way to spoil a drive. The image is made only when its case runs, inside the directory passed
// to make.
struct ImageDamage {
  const char* title;
  std::function<std::string(const TempDir&)> make;  // returns what DISKCAT_DRIVE_A names
  const char* message;
};

// The small offsets are fields of the boot sector's parameter block, named by the titles. The case
// with the 32-bit sector count first clears the 16-bit count at 19, because the one at 32 is used
// only when that is zero.
const ImageDamage kImageDamage[] = {
    {"empty file", [](const TempDir& d) { WriteFile(d.File("e.img"), ""); return d.File("e.img"); }, kGeneralFailure},
    {"shorter than a boot sector",
     [](const TempDir& d) { std::string i = Floppy(d); Truncate(i, 300); return i; }, kGeneralFailure},
    {"zeroed parameter block", [](const TempDir& d) { std::string i = Floppy(d); FillBytes(i, 11, 51, 0); return i; },
     kGeneralFailure},
    {"zeroed boot sector", [](const TempDir& d) { std::string i = Floppy(d); FillBytes(i, 0, 512, 0); return i; },
     kGeneralFailure},
    {"bytes per sector 0", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 11, 0); return i; },
     kGeneralFailure},
    {"bytes per sector 513", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 11, 513); return i; },
     kGeneralFailure},
    {"bytes per sector 32768", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 11, 32768); return i; },
     kGeneralFailure},
    {"sectors per cluster 0", [](const TempDir& d) { std::string i = Floppy(d); SetByte(i, 13, 0); return i; },
     kGeneralFailure},
    {"sectors per cluster 3", [](const TempDir& d) { std::string i = Floppy(d); SetByte(i, 13, 3); return i; },
     kGeneralFailure},
    {"no reserved sectors", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 14, 0); return i; },
     kGeneralFailure},
    {"no FATs", [](const TempDir& d) { std::string i = Floppy(d); SetByte(i, 16, 0); return i; }, kGeneralFailure},
    {"no root entries", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 17, 0); return i; },
     kGeneralFailure},
    {"root larger than the volume", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 17, 0xFFFF); return i; },
     kGeneralFailure},
    {"absurd 32-bit sector count",
     [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 19, 0); SetU32(i, 32, 0xFFFFFFFF); return i; },
     kGeneralFailure},
    {"FAT too small for the clusters", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 22, 1); return i; },
     kGeneralFailure},
    {"FAT larger than the volume", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 22, 0xFFFF); return i; },
     kGeneralFailure},
    {"no sectors per FAT", [](const TempDir& d) { std::string i = Floppy(d); SetU16(i, 22, 0); return i; },
     kGeneralFailure},
    {"random bytes",
     [](const TempDir& d) {
       // The fixed seed gives the same bytes on every run, so a failure can be repeated.
       std::mt19937 random(20261220);
       std::string bytes(1474560, '\0');
       for (char& c : bytes) c = static_cast<char>(random());
       WriteFile(d.File("r.img"), bytes);
       return d.File("r.img");
     },
     kGeneralFailure},
    {"a directory instead of a file", [](const TempDir& d) { return d.path(); }, kGeneralFailure},
    {"a FIFO instead of a file",
     [](const TempDir& d) { ::mkfifo(d.File("fifo").c_str(), 0600); return d.File("fifo"); }, kGeneralFailure},
    {"no such file", [](const TempDir& d) { return d.File("missing.img"); }, kNotReady},
    {"FAT32 root chain that loops",
     [](const TempDir& d) {
       std::string image;
       const std::uint32_t second = TwoClusterFat32Root(d, image);
       // The chain now goes from the root cluster to the second and back, without ever reaching an
       // end mark.
       SetFat32Entry(image, second, LayoutOf(image).root_cluster);
       return image;
     },
     kGeneralFailure},
    {"FAT32 root chain into itself",
     [](const TempDir& d) {
       std::string image;
       const std::uint32_t second = TwoClusterFat32Root(d, image);
       // This loop does not contain the first cluster, so comparing each link with the start of
       // the chain would not find it.
       SetFat32Entry(image, second, second);
       return image;
     },
     kGeneralFailure},
    {"FAT32 root chain outside the volume",
     [](const TempDir& d) {
       std::string image;
       const std::uint32_t second = TwoClusterFat32Root(d, image);
       // Just below the bad-cluster mark 0x0FFFFFF7 and the end marks from 0x0FFFFFF8, so it
       // counts as an ordinary link, to a cluster far past the volume.
       SetFat32Entry(image, second, 0x0FFFFFF0);
       return image;
     },
     kGeneralFailure},
    {"FAT32 root chain into a free cluster",
     [](const TempDir& d) {
       std::string image;
       // The image is passed by reference, so SetFat32Entry sees the path that the inner call
       // fills in, whichever argument is evaluated first.
       SetFat32Entry(image, TwoClusterFat32Root(d, image), 0);
       return image;
     },
     kGeneralFailure},
    {"FAT32 root cluster out of range",
     [](const TempDir& d) {
       std::string image;
       TwoClusterFat32Root(d, image);
       // Offset 44 holds the first cluster of a FAT32 root, so here the chain cannot even begin.
       // The value stays out of range without its top four bits.
       SetU32(image, 44, 0x7FFFFFFF);
       return image;
     },
     kGeneralFailure},
};

TEST(DamagedImageTest, OneLineNamingTheCauseAndNoListing) {
  for (const ImageDamage& c : kImageDamage) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string drive = c.make(dir);
    // Both commands must fail alike: label has to report the drive's fault too, and the empty
    // output checked below means that it prints no prompt first.
    for (const char* command : {"dir A:", "label A:"}) {
      RunOptions options;
      options.timeout_seconds = 10;  // a guard against hangs, not a speed target
      // An answer is ready in case label asks for one.
      options.input = "NEWLABEL\n";
      const RunResult run = Interpreter(command, drive, options);
      EXPECT_FALSE(run.timed_out) << command;
      EXPECT_FALSE(run.signalled) << command;
      // A timeout or a signal would also show here as -1; the two checks above tell which it was.
      EXPECT_EQ(run.status, 1) << command;
      EXPECT_EQ(run.err, c.message) << command;
      EXPECT_EQ(run.out, "") << command;
    }
  }
}

// The redirection takes effect before the drive is read, so the old listing is lost even though
// the command fails. The file name is relative and is found through cwd.
TEST(DamagedImageTest, AFailedListingStillEmptiesTheRedirectedFile) {
  TempDir dir;
  WriteFile(dir.File("dirx.txt"), "old listing\r\n");
  RunOptions options;
  options.cwd = dir.path();
  const RunResult run = Interpreter("dir A:>dirx.txt", dir.File("missing.img"), options);
  EXPECT_EQ(run.err, kNotReady);
  EXPECT_EQ(ReadFile(dir.File("dirx.txt")), "");
}

TEST(DamagedImageTest, FatLinksOutsideTheVolumeDoNotStopTheListing) {
  // Only the root directory's chain is followed; a file's broken chain is not dir's business.
  TempDir dir;
  const std::string image = Floppy(dir);
  const ImageLayout layout = LayoutOf(image);
  SetU16(image, layout.fat_offset + 3, 0xFFFF);  // clusters 2 and 3 point past the end
  const RunResult run = Interpreter("dir A:", image);
  EXPECT_EQ(run.status, 0) << run.err;
  // The listing pads the name to eight columns and adds a blank before the extension: HELLO is
  // followed by three blanks of padding and one more.
  EXPECT_NE(run.out.find("HELLO    TXT"), std::string::npos);
}

}  // namespace
}  // namespace diskcat::cmd::testing
