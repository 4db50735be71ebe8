// ImageDisk and Teledisk images whose sectors are recorded as read with a data error or as
// unavailable (or, in Teledisk, whose data fails its check): the DOS error comes when, and only
// when, a command reads such a sector.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

std::uint16_t TelediskCrc(std::string_view bytes) {
  unsigned crc = 0;
  for (const char byte : bytes) {
    crc ^= unsigned{static_cast<std::uint8_t>(byte)} << 8;
    for (int bit = 0; bit < 8; ++bit) crc = ((crc & 0x8000) != 0 ? (crc << 1) ^ 0xA097 : crc << 1) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

constexpr std::uint8_t kBadCheck = 0xFF;  // not a flag: the sector's data check is made wrong

// A Teledisk file (normal form) of a 1.44 MB raw image, each sector stored as it is, with the
// flags `flags` names for its index.
std::string TelediskOf(const std::string& raw, const std::map<std::uint64_t, std::uint8_t>& flags) {
  std::string file = {'T', 'D', 0, 0, 21, 2, 4, 0, 0, 2};
  const std::uint16_t header_crc = TelediskCrc(file);
  file += {static_cast<char>(header_crc & 0xFF), static_cast<char>(header_crc >> 8)};
  const std::uint64_t tracks = raw.size() / 512 / kSectorsPerTrack;
  for (std::uint64_t track = 0; track < tracks; ++track) {
    std::string header = {static_cast<char>(kSectorsPerTrack), static_cast<char>(track / kHeads),
                          static_cast<char>(track % kHeads)};
    file += header + static_cast<char>(TelediskCrc(header) & 0xFF);
    for (unsigned n = 0; n < kSectorsPerTrack; ++n) {
      const std::uint64_t index = track * kSectorsPerTrack + n;
      const auto found = flags.find(index);
      const std::uint8_t flag = found == flags.end() ? 0 : found->second;
      const std::string data = raw.substr(index * 512, 512);
      const std::uint8_t check = static_cast<std::uint8_t>(TelediskCrc(data) ^ (flag == kBadCheck ? 1 : 0));
      file += {header[1], header[2], static_cast<char>(n + 1), 2, static_cast<char>(flag == kBadCheck ? 0 : flag),
               static_cast<char>(check)};
      if ((flag & 0x30) != 0 && flag != kBadCheck) continue;
      file += {'\x01', '\x02', '\x00'};  // 513 bytes: the encoding, then the data as it is
      file += data;
    }
  }
  return file + std::string{'\xFF', 0, 0, 0};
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
    std::optional<std::uint8_t> imagedisk_type;  // none: a fault ImageDisk cannot record
    std::uint8_t teledisk_flags;
    const char* root_error;  // "" for the listing
    const char* tree_error;
  };
  const Case cases[] = {
      {"a file's data sector with a data error", data_sector, 5, 0x02, "", ""},
      {"a file's data sector unavailable", data_sector, 0, 0x20, "", ""},
      {"the subdirectory's sector with a data error", sub_sector, 5, 0x02, "", kDataError},
      {"the subdirectory's sector unavailable", sub_sector, 0, 0x20, "", kSectorNotFound},
      {"the subdirectory's sector skipped as unallocated", sub_sector, std::nullopt, 0x10, "", kSectorNotFound},
      {"the subdirectory's sector failing its check", sub_sector, std::nullopt, kBadCheck, "", kDataError},
      {"a root directory sector with a data error", root_sector + 1, 7, 0x06, kDataError, kDataError},
      {"a FAT sector unavailable", layout.fat_offset / 512, 0, 0x20, kSectorNotFound, kSectorNotFound},
      {"the boot sector with a data error", 0, 5, 0x02, kDataError, kDataError},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<const char*, std::string>> images = {{"Teledisk", TelediskOf(raw, {{c.sector, c.teledisk_flags}})}};
    if (c.imagedisk_type) images.emplace_back("ImageDisk", ImageDiskOf(raw, {{c.sector, *c.imagedisk_type}}));
    for (const auto& [format, bytes] : images) {
      SCOPED_TRACE(std::string(format) + ": " + c.title);
      WriteFile(dir.File("bad"), bytes);
      ExpectRootAndTree(dir.File("bad"), c.root_error, root.out, c.tree_error, tree.out);
    }
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
