/*
 * Builds FAT images by running mkfs.fat and mtools on a path in a test's temporary directory, then
 * finds and patches single structures in them. The image path is all that passes between the
 * functions: nothing is cached, so each call reads the file again and sees earlier edits. LayoutOf
 * turns the boot sector into byte offsets from the start of the image, which the searches from the
 * root and the FAT access build on. DirectoryStart joins the record search, the first cluster and
 * the cluster offset to walk down a path.
 */
#include "fat_images.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace diskcat::cmd::testing {

std::string MakeWithMkfs(const TempDir& dir, const std::string& name, unsigned kilobytes,
                         const std::vector<std::string>& options) {
  const std::string image = dir.File(name);
  std::vector<std::string> argv = {"mkfs.fat", "-C"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(image);
  argv.push_back(std::to_string(kilobytes));
  Tool(argv);
  return image;
}

// The "::" names the drive that -i ties to the image file. The -f option takes only standard
// diskette sizes, so other sizes need MakeWithMkfs.
std::string MakeWithMformat(const TempDir& dir, const std::string& name, unsigned kilobytes,
                            const std::vector<std::string>& options) {
  const std::string image = dir.File(name);
  std::vector<std::string> argv = {"mformat", "-C", "-i", image, "-f", std::to_string(kilobytes)};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("::");
  Tool(argv);
  return image;
}

// The bytes pass through content.tmp in `dir`, which each call overwrites and leaves behind.
// Attributes are set in a second step, once mcopy has made the record.
void AddFile(const TempDir& dir, const std::string& image, const std::string& dos_name, const std::string& bytes,
             const std::string& attributes) {
  const std::string local = dir.File("content.tmp");
  WriteFile(local, bytes);
  Tool({"mcopy", "-o", "-i", image, local, "::" + dos_name});
  if (!attributes.empty()) Tool({"mattrib", "-i", image, attributes, "::" + dos_name});
}

void AddDirectory(const std::string& image, const std::string& dos_name) {
  Tool({"mmd", "-i", image, "::" + dos_name});
}

void DeleteFile(const std::string& image, const std::string& dos_name) {
  Tool({"mdel", "-i", image, "::" + dos_name});
}

// The sizes must stay small enough for the smallest image filled this way, 160 KB, of which
// BIG.DAT alone takes 100000 bytes.
void AddTypicalFiles(const TempDir& dir, const std::string& image) {
  AddFile(dir, image, "HELLO.TXT", "hello\n");
  AddFile(dir, image, "Read me first.txt", std::string(1234, 'r'));
  AddFile(dir, image, "BIG.DAT", std::string(100000, 'b'));
  AddFile(dir, image, "A long file name with many characters in it.document", "long");
  AddDirectory(image, "SUBDIR");
  AddDirectory(image, "Long directory name");
  AddFile(dir, image, "HIDDEN.TXT", "secret", "+h");
  AddFile(dir, image, "SYSTEM.SYS", "system", "+s");
  AddFile(dir, image, "GONE.TXT", "deleted");
  DeleteFile(image, "GONE.TXT");
  AddFile(dir, image, "EMPTY", "");
}

// The boot sector is taken as it stands; its sector and cluster sizes must not be zero, since both
// are divided by. For 512-byte sectors, 1 reserved sector, 2 FATs of 9 sectors and 224 root
// entries, the FAT lies at 512, the root at 9728 and the data at 16896.
ImageLayout LayoutOf(const std::string& image) {
  ImageLayout layout;
  layout.bytes_per_sector = GetU16(image, 11);
  layout.sectors_per_cluster = GetByte(image, 13);
  const std::uint32_t reserved = GetU16(image, 14);
  const std::uint32_t fats = GetByte(image, 16);
  const std::uint32_t root_entries = GetU16(image, 17);
  const std::uint32_t fat16_size = GetU16(image, 22);
  // FAT32 leaves the 16-bit FAT size zero and keeps the real size in the 32-bit field at 36.
  layout.fat32 = fat16_size == 0;
  const std::uint32_t fat_size = layout.fat32 ? GetU32(image, 36) : fat16_size;
  layout.fat_offset = std::uint64_t{reserved} * layout.bytes_per_sector;
  layout.root_offset = layout.fat_offset + std::uint64_t{fats} * fat_size * layout.bytes_per_sector;
  layout.root_cluster = layout.fat32 ? GetU32(image, 44) : 0;
  const std::uint64_t root_bytes = std::uint64_t{root_entries} * 32;
  // The root is rounded up to whole sectors: 100 entries take 3200 bytes, so 3584. On FAT32 the
  // root entry count is zero and the data begins right after the FATs.
  layout.data_offset = layout.root_offset +
                       (root_bytes + layout.bytes_per_sector - 1) / layout.bytes_per_sector * layout.bytes_per_sector;
  const std::uint64_t total16 = GetU16(image, 19);
  const std::uint64_t total = total16 != 0 ? total16 : GetU32(image, 32);
  const std::uint64_t clusters =
      (total * layout.bytes_per_sector - layout.data_offset) / (layout.bytes_per_sector * layout.sectors_per_cluster);
  // FAT12 and FAT16 differ only by cluster count: a 1440 KB image with 2847 clusters gets 12.
  layout.fat_bits = layout.fat32 ? 32 : clusters <= 4084 ? 12 : 16;
  return layout;
}

// A non-empty prefix makes the attribute count for nothing. The walk goes straight through the
// bytes, not along the FAT chain, and stops at a zero first byte, which ends a directory. The
// failure it reports is non-fatal, so the caller goes on with offset 0.
std::uint64_t FindRootRecord(const std::string& image, const std::string& name_prefix, int attribute) {
  const ImageLayout layout = LayoutOf(image);
  const std::string bytes = ReadFile(image);
  for (std::uint64_t at = layout.RootStart(); at + 32 <= bytes.size() && bytes[at] != 0; at += 32) {
    const bool name_matches = !name_prefix.empty() && bytes.compare(at, name_prefix.size(), name_prefix) == 0;
    const bool attribute_matches = name_prefix.empty() && static_cast<std::uint8_t>(bytes[at + 11]) == attribute;
    if (name_matches || attribute_matches) return at;
  }
  ADD_FAILURE() << "no root record " << name_prefix << " in " << image;
  return 0;
}

// A `name11` of any other length than 11 matches nothing.
std::uint64_t FindRecordFrom(const std::string& image, std::uint64_t start, const std::string& name11) {
  const std::string bytes = ReadFile(image);
  for (std::uint64_t at = start; at + 32 <= bytes.size() && bytes[at] != 0; at += 32) {
    if (bytes.compare(at, 11, name11) == 0) return at;
  }
  ADD_FAILURE() << "no record " << name11 << " from " << start << " in " << image;
  return 0;
}

std::uint32_t FirstClusterOf(const std::string& image, std::uint64_t record) {
  // Bytes 20 and 21 hold the upper half only on FAT32, so elsewhere they are left out.
  const std::uint32_t high = LayoutOf(image).fat32 ? GetU16(image, record + 20) : 0;
  return (high << 16) | GetU16(image, record + 26);
}

void SetFirstCluster(const std::string& image, std::uint64_t record, std::uint32_t cluster) {
  SetU16(image, record + 26, static_cast<std::uint16_t>(cluster));
  if (LayoutOf(image).fat32) SetU16(image, record + 20, static_cast<std::uint16_t>(cluster >> 16));
}

std::uint64_t DirectoryStart(const std::string& image, const std::string& path) {
  const ImageLayout layout = LayoutOf(image);
  std::uint64_t start = layout.RootStart();
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    std::string name11 = path.substr(at, end - at);
    const std::size_t dot = name11.find('.');
    // The dot gives way to blanks up to column 8: "LETTER.TXT" becomes "LETTER  TXT". It may stand
    // at index 8 at most, or the blank count would wrap. Letters are compared as given, so short
    // names must be in upper case.
    if (dot != std::string::npos) name11 = name11.substr(0, dot) + std::string(8 - dot, ' ') + name11.substr(dot + 1);
    name11.resize(11, ' ');
    start = layout.ClusterOffset(FirstClusterOf(image, FindRecordFrom(image, start, name11)));
    at = end + 1;
  }
  return start;
}

std::uint32_t FatEntry(const std::string& image, std::uint32_t cluster) {
  const ImageLayout layout = LayoutOf(image);
  if (layout.fat_bits == 32) return GetU32(image, layout.fat_offset + 4 * cluster) & 0x0FFFFFFF;
  if (layout.fat_bits == 16) return GetU16(image, layout.fat_offset + 2 * cluster);
  // Two FAT12 entries share three bytes. Cluster 5 is read at offset 7 and takes the upper 12
  // bits; cluster 4 is read at offset 6 and takes the lower 12.
  const std::uint16_t pair = GetU16(image, layout.fat_offset + cluster + cluster / 2);
  return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
}

// The other FAT copies keep their old value. On FAT32 all 32 bits are written, though FatEntry
// masks off the top four when reading.
void SetFatEntry(const std::string& image, std::uint32_t cluster, std::uint32_t value) {
  const ImageLayout layout = LayoutOf(image);
  if (layout.fat_bits == 32) return SetU32(image, layout.fat_offset + 4 * cluster, value);
  if (layout.fat_bits == 16) return SetU16(image, layout.fat_offset + 2 * cluster, static_cast<std::uint16_t>(value));
  const std::uint64_t at = layout.fat_offset + cluster + cluster / 2;
  const std::uint16_t pair = GetU16(image, at);
  const std::uint16_t entry = value & 0x0FFF;
  // The four bits kept belong to the neighbouring entry. With 0xABCD stored and 0x123 to write, an
  // odd cluster gives 0x123D and an even one 0xA123.
  SetU16(image, at, (cluster & 1) ? static_cast<std::uint16_t>((pair & 0x000F) | (entry << 4))
                                  : static_cast<std::uint16_t>((pair & 0xF000) | entry));
}

}  // namespace diskcat::cmd::testing
