// ImageDisk images whose sectors are recorded as read with a data error or as unavailable: the
// DOS error comes when, and only when, a command reads such a sector.

#include <gtest/gtest.h>

#include <map>

#include "cmd_test_support.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

constexpr unsigned kSectorsPerTrack = 18, kHeads = 2;

// An ImageDisk file of a 1.44 MB raw image, each sector stored as data (type 1) unless `types`
// names another type for its index.
std::string ImageDiskOf(const std::string& raw, const std::map<std::uint64_t, std::uint8_t>& types) {
  std::string file = "IMD 1.18: 21/12/2026 10:00:00\r\nbad sectors\x1A";
  const std::uint64_t tracks = raw.size() / 512 / kSectorsPerTrack;
  for (std::uint64_t track = 0; track < tracks; ++track) {
    file += {'\x05', static_cast<char>(track / kHeads), static_cast<char>(track % kHeads),
             static_cast<char>(kSectorsPerTrack), '\x02'};
    for (unsigned n = 1; n <= kSectorsPerTrack; ++n) file += static_cast<char>(n);
    for (unsigned n = 0; n < kSectorsPerTrack; ++n) {
      const std::uint64_t index = track * kSectorsPerTrack + n;
      const auto type = types.find(index);
      const std::uint8_t kind = type == types.end() ? 1 : type->second;
      file += static_cast<char>(kind);
      if (kind != 0) file += raw.substr(index * 512, 512);
    }
  }
  return file;
}

TEST(BadSectorImageTest, TheErrorComesOnlyFromTheCommandThatReadsTheSector) {
  TempDir dir;
  const std::string image = MakeWithMkfs(dir, "a.img", 1440, {"-n", "BADSECTORS"});
  AddFile(dir, image, "DATA.BIN", std::string(2048, 'd'));
  AddDirectory(image, "SUB");
  AddFile(dir, image, "SUB/INNER.TXT", "inner");
  const ImageLayout layout = LayoutOf(image);
  const std::uint64_t data_sector = layout.ClusterOffset(FirstClusterOf(image, FindRootRecord(image, "DATA"))) / 512;
  const std::uint64_t sub_sector = layout.ClusterOffset(FirstClusterOf(image, FindRootRecord(image, "SUB"))) / 512;
  const std::uint64_t root_sector = layout.root_offset / 512;
  const std::string raw = ReadFile(image);
  const RunResult root = Interpreter("dir A:", image), tree = Interpreter("dir A: /s", image);
  constexpr const char* kDataError = "Data error reading drive A\r\n";
  constexpr const char* kSectorNotFound = "Sector not found reading drive A\r\n";
  struct Case {
    const char* title;
    std::uint64_t sector;
    std::uint8_t type;
    const char* root_error;  // "" for the listing
    const char* tree_error;
  };
  const Case cases[] = {
      {"a file's data sector with a data error", data_sector, 5, "", ""},
      {"a file's data sector unavailable", data_sector, 0, "", ""},
      {"the subdirectory's sector with a data error", sub_sector, 5, "", kDataError},
      {"the subdirectory's sector unavailable", sub_sector, 0, "", kSectorNotFound},
      {"a root directory sector with a data error", root_sector + 1, 7, kDataError, kDataError},
      {"a FAT sector unavailable", layout.fat_offset / 512, 0, kSectorNotFound, kSectorNotFound},
      {"the boot sector with a data error", 0, 5, kDataError, kDataError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WriteFile(dir.File("bad.imd"), ImageDiskOf(raw, {{c.sector, c.type}}));
    const RunResult bad_root = Interpreter("dir A:", dir.File("bad.imd"));
    const RunResult bad_tree = Interpreter("dir A: /s", dir.File("bad.imd"));
    EXPECT_EQ(bad_root.err, c.root_error);
    EXPECT_EQ(bad_root.out, *c.root_error ? "" : root.out);
    EXPECT_EQ(bad_tree.err, c.tree_error);
    EXPECT_EQ(bad_tree.out, *c.tree_error ? "" : tree.out);
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
