#pragma once
// FAT images made at test time with mkfs.fat and mtools, and where their structures lie.

#include <cstdint>
#include <string>
#include <vector>

#include "cmd_test_support.h"

namespace diskcat::cmd::testing {

// mkfs.fat -C IMAGE KILOBYTES with `options` before the image name.
std::string MakeWithMkfs(const TempDir& dir, const std::string& name, unsigned kilobytes,
                         const std::vector<std::string>& options = {});
// mformat -C -i IMAGE -f KILOBYTES with `options`.
std::string MakeWithMformat(const TempDir& dir, const std::string& name, unsigned kilobytes,
                            const std::vector<std::string>& options = {});

// Copies `bytes` onto the image as `dos_name` (mcopy), with mattrib `attributes` ("+h", "+s") if given.
void AddFile(const TempDir& dir, const std::string& image, const std::string& dos_name, const std::string& bytes,
             const std::string& attributes = "");
void AddDirectory(const std::string& image, const std::string& dos_name);
void DeleteFile(const std::string& image, const std::string& dos_name);

// The set of files most tests want: plain, long-named, hidden, system, deleted, a directory.
void AddTypicalFiles(const TempDir& dir, const std::string& image);

// Positions read from the image's own boot sector.
struct ImageLayout {
  std::uint32_t bytes_per_sector;
  std::uint32_t sectors_per_cluster;
  std::uint64_t fat_offset;
  std::uint64_t root_offset;      // FAT12/16 fixed root
  std::uint32_t root_cluster;     // FAT32
  std::uint64_t data_offset;
  bool fat32;
  unsigned fat_bits;              // 12, 16 or 32
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return data_offset + std::uint64_t{cluster - 2} * bytes_per_sector * sectors_per_cluster;
  }
  // Where the root directory's records begin.
  std::uint64_t RootStart() const { return fat32 ? ClusterOffset(root_cluster) : root_offset; }
};
ImageLayout LayoutOf(const std::string& image);

// Offset of the first root record whose 11-byte name starts with `name_prefix` (or whose attribute
// byte is `attribute` when the prefix is empty); fails the test when there is none.
std::uint64_t FindRootRecord(const std::string& image, const std::string& name_prefix, int attribute = -1);

// The first record of the directory at `path` (short names joined by '/', "" for the root), found
// through the first clusters of the entries above it.
std::uint64_t DirectoryStart(const std::string& image, const std::string& path);
// Offset of the record named `name11` (all 11 bytes, blank-padded) among the records from `start`.
std::uint64_t FindRecordFrom(const std::string& image, std::uint64_t start, const std::string& name11);
// The first cluster a record stores (both halves on FAT32).
std::uint32_t FirstClusterOf(const std::string& image, std::uint64_t record);
void SetFirstCluster(const std::string& image, std::uint64_t record, std::uint32_t cluster);
// Reads and writes the first FAT's entry for `cluster`, whatever the FAT's width.
std::uint32_t FatEntry(const std::string& image, std::uint32_t cluster);
void SetFatEntry(const std::string& image, std::uint32_t cluster, std::uint32_t value);

}  // namespace diskcat::cmd::testing
