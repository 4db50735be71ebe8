// Every entry of a volume with its chain, and the faults of damaged chains, on images made by
// mformat and mkfs.fat and then damaged byte by byte.

#include "drive/fat/volume_inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "drive/fat/chain_bytes.h"
#include "drive/medium.h"
#include "fat_images.h"

namespace diskcat::cmd::testing {
namespace {

// Compares the blank-padded 8+3 name, so a deleted file is asked for with 0xE5 as its first
// character. The result points into the inventory, which must outlive it; nullptr when nothing
// matches.
const fat::InventoryEntry* Named(const fat::VolumeInventory& inventory, const std::string& directory,
                                 const std::string& name11) {
  for (const fat::InventoryEntry& entry : inventory.entries) {
    if (entry.directory == directory && entry.entry.name + entry.entry.extension == name11) return &entry;
  }
  return nullptr;
}

// Opens the image afresh and reads by the cluster list the inventory found, so a deleted file is
// read in the same way as a live one. Sectors that could not be read are reported in `unreadable`.
std::string BytesOf(const std::string& image, const fat::VolumeInventory& inventory, const fat::InventoryEntry& entry,
                    std::vector<std::uint64_t>& unreadable) {
  const std::unique_ptr<drive::Medium> medium = drive::OpenDrive(image);
  std::string bytes;
  fat::ReadChainBytes(*medium, inventory.layout, entry.chain.clusters, entry.entry.size,
                      [&](std::span<const std::uint8_t> part) { bytes.append(part.begin(), part.end()); }, unreadable);
  return bytes;
}

// Reads the image as it is at this moment, so it has to be called after the test's last change to
// it.
fat::VolumeInventory InventoryOf(const std::string& image) {
  const std::unique_ptr<drive::Medium> medium = drive::OpenDrive(image);
  return fat::TakeInventory(*medium);
}

struct InventoryImage {
  const char* title;
  std::function<std::string(const TempDir&)> make;
};

// FAT32 needs at least 65525 clusters. 40000 KiB are 80000 sectors, which is enough at the one
// sector a cluster that -s 1 asks for; two sectors a cluster would leave fewer than 40000
// clusters.
const InventoryImage kInventoryImages[] = {
    {"1.44M FAT12 by mformat", [](const TempDir& d) { return MakeWithMformat(d, "a.img", 1440, {"-v", "INVENTORY"}); }},
    {"FAT16 by mkfs.fat", [](const TempDir& d) { return MakeWithMkfs(d, "b.img", 20000, {"-F", "16", "-n", "INVENTORY"}); }},
    {"FAT32 by mkfs.fat", [](const TempDir& d) { return MakeWithMkfs(d, "c.img", 40000, {"-F", "32", "-s", "1", "-n", "INVENTORY"}); }},
};

TEST(VolumeInventoryTest, EveryEntryHiddenSystemLabelAndDeletedWithItsBytes) {
  for (const InventoryImage& c : kInventoryImages) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string image = c.make(dir);
    AddTypicalFiles(dir, image);
    AddFile(dir, image, "SUBDIR/INNER.TXT", std::string(3000, 'i'), "+h");
    // Deleted last, so that no later file takes its record.
    AddFile(dir, image, "WENT.TXT", std::string(1500, 'w'));
    DeleteFile(image, "WENT.TXT");
    const fat::VolumeInventory inventory = InventoryOf(image);
    ASSERT_NE(Named(inventory, "\\", "INVENTORY  "), nullptr) << "the label";
    // Deleting overwrites the first character of the name with 0xE5, so WENT.TXT is looked for as
    // 0xE5 and ENT. The literal is split there because E is a hex digit and would be taken into
    // the escape. The deleted file was neither hidden nor system, so it still counts as shown.
    const struct {
      const char* directory;
      const char* name11;
      std::string bytes;
      bool deleted;
      bool shown;
    } files[] = {
        {"\\", "HELLO   TXT", "hello\n", false, true},
        {"\\", "BIG     DAT", std::string(100000, 'b'), false, true},
        {"\\", "HIDDEN  TXT", "secret", false, false},
        {"\\", "SYSTEM  SYS", "system", false, false},
        {"\\", "\xE5" "ENT    TXT", std::string(1500, 'w'), true, true},
        {"\\", "EMPTY      ", "", false, true},
        {"\\SUBDIR", "INNER   TXT", std::string(3000, 'i'), false, false},
    };
    for (const auto& f : files) {
      const fat::InventoryEntry* entry = Named(inventory, f.directory, f.name11);
      ASSERT_NE(entry, nullptr) << f.name11;
      EXPECT_EQ(entry->deleted, f.deleted) << f.name11;
      EXPECT_EQ(entry->shown_by_default, f.shown) << f.name11;
      EXPECT_EQ(entry->chain.faults, 0u) << f.name11 << ": " << fat::ChainFaultNames(entry->chain.faults);
      std::vector<std::uint64_t> unreadable;
      EXPECT_EQ(BytesOf(image, inventory, *entry, unreadable), f.bytes) << f.name11;
      EXPECT_TRUE(unreadable.empty());
    }
    ASSERT_NE(Named(inventory, "\\SUBDIR", ".          "), nullptr);
    EXPECT_TRUE(inventory.directory_faults.empty());
  }
}

std::uint32_t FirstOf(const std::string& image, const std::string& name11) {
  return FirstClusterOf(image, FindRecordFrom(image, DirectoryStart(image, ""), name11));
}

// mtools on FAT32 takes the next free cluster the FS information sector names; unknown, it looks
// from the start of the FAT, as it does on FAT12 and FAT16.
void ForgetNextFreeCluster(const std::string& image) {
  if (!LayoutOf(image).fat32) return;
  // The boot sector names the information sector at offset 48, and the next-free hint is at 492 in
  // it. With sector 1 and 512-byte sectors this writes at 1004; 0xFFFFFFFF means the hint is
  // unknown.
  SetU32(image, std::uint64_t{GetU16(image, 48)} * LayoutOf(image).bytes_per_sector + 492, 0xFFFFFFFF);
}

// With A.DAT at cluster n, GAP.DAT is at n+1 and C.DAT at n+2. AROUND.DAT then takes n+1, n+3 and
// n+4. Once it is deleted its links are gone from the FAT, and a reader that just counted on from
// n+1 would take n+2, which is C.DAT's. The right answer skips clusters still in use.
TEST(VolumeInventoryTest, ADeletedFileWrittenAroundAnotherIsRecoveredFromItsFreeClustersOnly) {
  for (const InventoryImage& c : kInventoryImages) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string image = c.make(dir);
    const ImageLayout layout = LayoutOf(image);
    const std::size_t cluster = std::size_t{layout.bytes_per_sector} * layout.sectors_per_cluster;
    AddFile(dir, image, "A.DAT", std::string(cluster, 'a'));
    AddFile(dir, image, "GAP.DAT", std::string(cluster, 'g'));
    AddFile(dir, image, "C.DAT", std::string(cluster, 'c'));
    DeleteFile(image, "GAP.DAT");
    ForgetNextFreeCluster(image);
    // Three clusters, the last one part full: the first where GAP.DAT was, two after C.DAT.
    const std::string around = std::string(cluster, '1') + std::string(cluster, '2') + std::string(100, '3');
    AddFile(dir, image, "AROUND.DAT", around);
    const std::uint32_t first = FirstOf(image, "AROUND  DAT");
    // Followed through the FAT while the file still exists, since deleting it frees these entries.
    const std::vector<std::uint32_t> held = {first, FatEntry(image, first), FatEntry(image, FatEntry(image, first))};
    ASSERT_EQ(held[1], FirstOf(image, "C       DAT") + 1) << "written around C.DAT";
    DeleteFile(image, "AROUND.DAT");
    const fat::VolumeInventory inventory = InventoryOf(image);
    const fat::InventoryEntry* gone = Named(inventory, "\\", "\xE5" "ROUND  DAT");
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->deleted);
    EXPECT_EQ(gone->chain.faults, 0u) << fat::ChainFaultNames(gone->chain.faults);
    EXPECT_EQ(gone->chain.clusters, held);
    std::vector<std::uint64_t> unreadable;
    EXPECT_EQ(BytesOf(image, inventory, *gone, unreadable), around);
  }
}

// One damage done to a 1.44M image with HELLO.TXT (1 cluster), BIG.DAT (196 clusters) and
// LETTERS\MUM.TXT; what the inventory then says of the file it hit.
struct Damage {
  const char* title;
  std::function<void(const std::string& image)> damage;
  const char* name11;
  // The faults expected, as a bit set; the comparison is for equality, so a further fault fails
  // too.
  unsigned faults;
};

// BIG.DAT takes 196 clusters, as 100000 / 512 rounds up to 196. A link changed at its sixth
// cluster, first + 5, leaves 6 of them, so the loop and the free link also make the chain shorter
// than the size. Link 4000 fits in 12 bits and is below the end marks, yet a 1.44M image has just
// 2880 sectors, so no such cluster exists. In the last case 5000 bytes need 10 clusters and
// HELLO.TXT has one; the size is at offset 28 of the record.
const Damage kDamages[] = {
    {"a chain that comes back on itself",
     [](const std::string& i) { SetFatEntry(i, FirstOf(i, "BIG     DAT") + 5, FirstOf(i, "BIG     DAT")); },
     "BIG     DAT", fat::kChainLoops | fat::kChainShorter},
    {"a link to a free cluster",
     [](const std::string& i) { SetFatEntry(i, FirstOf(i, "BIG     DAT") + 5, 0); }, "BIG     DAT",
     fat::kChainLeavesFat | fat::kChainShorter},
    {"a link past the FAT", [](const std::string& i) { SetFatEntry(i, FirstOf(i, "BIG     DAT"), 4000); }, "BIG     DAT",
     fat::kChainLeavesFat | fat::kChainShorter},
    {"a first cluster shared with another file",
     [](const std::string& i) {
       // HELLO.TXT now begins at the eleventh cluster of BIG.DAT and runs through the 186 that
       // remain, where its 6 bytes need one. That makes the chain longer as well as shared.
       SetFirstCluster(i, FindRecordFrom(i, DirectoryStart(i, ""), "HELLO   TXT"), FirstOf(i, "BIG     DAT") + 10);
     },
     "HELLO   TXT", fat::kChainCrossLinked | fat::kChainLonger},
    {"a size larger than the chain",
     [](const std::string& i) { SetU32(i, FindRecordFrom(i, DirectoryStart(i, ""), "HELLO   TXT") + 28, 5000); },
     "HELLO   TXT", fat::kChainShorter},
};

TEST(VolumeInventoryTest, EachChainFaultIsNamedOnTheFileItHits) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.title);
    TempDir dir;
    const std::string image = MakeWithMformat(dir, "a.img", 1440, {"-v", "DAMAGED"});
    AddFile(dir, image, "HELLO.TXT", "hello\n");
    AddFile(dir, image, "BIG.DAT", std::string(100000, 'b'));
    AddDirectory(image, "LETTERS");
    AddFile(dir, image, "LETTERS/MUM.TXT", "mum");
    d.damage(image);
    const fat::VolumeInventory inventory = InventoryOf(image);
    const fat::InventoryEntry* entry = Named(inventory, "\\", d.name11);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(fat::ChainFaultNames(entry->chain.faults), fat::ChainFaultNames(d.faults));
    EXPECT_TRUE(inventory.directory_faults.empty());
  }
}

// A FAT32 root is a chain of clusters like a subdirectory's, on a 40 MB mkfs.fat volume of one
// sector a cluster with TWO.DAT (2 clusters) and SUB in it.
struct RootDamage {
  const char* title;
  // `two` is the first cluster of TWO.DAT, read before the damage is done.
  std::function<void(const std::string& image, std::uint32_t root, std::uint32_t two)> damage;
  unsigned root_faults;
  unsigned two_faults;
  std::vector<std::string> directory_faults;
};

// TWO.DAT has 1000 bytes and needs 2 clusters of 512. When its first cluster links to the root's,
// the chain still has two and ends there, so it is cross-linked but of the right length. The root
// is marked cross-linked too, since both chains hold the cluster. When the root links to itself,
// TWO.DAT is not touched and has no fault.
const RootDamage kRootDamages[] = {
    {"a file's chain runs into the root's cluster",
     [](const std::string& i, std::uint32_t root, std::uint32_t two) { SetFatEntry(i, two, root); },
     fat::kChainCrossLinked, fat::kChainCrossLinked, {}},
    {"a file starts in the root's cluster",
     [](const std::string& i, std::uint32_t root, std::uint32_t) {
       // Starting in the root's cluster, the chain ends after one cluster where two are needed,
       // hence the shorter fault.
       SetFirstCluster(i, FindRecordFrom(i, DirectoryStart(i, ""), "TWO     DAT"), root);
     },
     fat::kChainCrossLinked, fat::kChainCrossLinked | fat::kChainShorter, {}},
    {"the root's chain comes back on itself",
     [](const std::string& i, std::uint32_t root, std::uint32_t) { SetFatEntry(i, root, root); }, fat::kChainLoops, 0,
     {"loop"}},
    {"no damage", [](const std::string&, std::uint32_t, std::uint32_t) {}, 0, 0, {}},
};

TEST(VolumeInventoryTest, AFat32RootsChainCountsAmongTheChainsAFileCanCross) {
  for (const RootDamage& d : kRootDamages) {
    SCOPED_TRACE(d.title);
    TempDir dir;
    const std::string image = MakeWithMkfs(dir, "c.img", 40000, {"-F", "32", "-s", "1", "-n", "ROOT"});
    AddFile(dir, image, "TWO.DAT", std::string(1000, 't'));
    AddDirectory(image, "SUB");
    AddFile(dir, image, "SUB/IN.TXT", "in");
    const std::uint32_t root = LayoutOf(image).root_cluster;
    // The upper 4 bits of a FAT32 entry are no part of the link and are masked off; 0x0FFFFFF8 and
    // above mark the end of a chain. The cases count on this: a longer root would make TWO.DAT's
    // chain longer as well.
    ASSERT_GE(FatEntry(image, root) & 0x0FFFFFFF, 0x0FFFFFF8u) << "the root takes one cluster";
    d.damage(image, root, FirstOf(image, "TWO     DAT"));
    const fat::VolumeInventory inventory = InventoryOf(image);
    EXPECT_EQ(fat::ChainFaultNames(inventory.root_chain.faults), fat::ChainFaultNames(d.root_faults));
    // This holds for the looping root too, as its cluster is listed once.
    EXPECT_EQ(inventory.root_chain.clusters, std::vector<std::uint32_t>{root});
    const fat::InventoryEntry* two = Named(inventory, "\\", "TWO     DAT");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(fat::ChainFaultNames(two->chain.faults), fat::ChainFaultNames(d.two_faults));
    std::vector<std::string> directory_faults;
    for (const fat::DirectoryFault& fault : inventory.directory_faults) {
      EXPECT_EQ(fault.directory, "\\");
      directory_faults.push_back(fault.fault);
    }
    EXPECT_EQ(directory_faults, d.directory_faults);
    // The subdirectory's chain is its own: no fault of the root's reaches it.
    const fat::InventoryEntry* sub = Named(inventory, "\\", "SUB        ");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->chain.faults, 0u);
  }
}

TEST(VolumeInventoryTest, ADirectoryWhoseChainLoopsIsNamedAndItsRecordsReadOnce) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440, {"-v", "LOOPED"});
  AddDirectory(image, "MANY");
  // With the two dot records this makes 42 records of 32 bytes. At 16 to a sector they need three
  // clusters, so the second has a link that can be turned back.
  for (int i = 0; i < 40; ++i) AddFile(dir, image, "MANY/FILE" + std::to_string(i) + ".TXT", "x");
  const std::uint32_t first = FirstOf(image, "MANY       ");
  const std::uint32_t second = FatEntry(image, first);
  ASSERT_GE(second, 2u);
  SetFatEntry(image, second, first);
  const fat::VolumeInventory inventory = InventoryOf(image);
  ASSERT_EQ(inventory.directory_faults.size(), 1u);
  EXPECT_EQ(inventory.directory_faults[0].directory, "\\MANY");
  EXPECT_EQ(inventory.directory_faults[0].fault, "loop");
  const auto in_many = std::count_if(inventory.entries.begin(), inventory.entries.end(),
                                     [](const fat::InventoryEntry& e) { return e.directory == "\\MANY"; });
  // The chain reaches its first two clusters (one sector, 16 records each) and comes back: "." and
  // "..", then 30 of the 40 files, each once.
  EXPECT_EQ(in_many, 32);
}

TEST(VolumeInventoryTest, SectorsACutImageLacksAreNamedOnTheFileThatHoldsThem) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440, {"-v", "CUT"});
  AddFile(dir, image, "HELLO.TXT", "hello\n");
  AddFile(dir, image, "BIG.DAT", std::string(100000, 'b'));
  const ImageLayout layout = LayoutOf(image);
  const std::uint32_t first = FirstOf(image, "BIG     DAT");
  // Cut after the first 10 clusters of BIG.DAT (one sector a cluster on a 1.44M mformat image).
  const std::uint64_t cut = layout.ClusterOffset(first + 10);
  // HELLO.TXT was written before BIG.DAT and lies ahead of the cut, so it stays whole for the
  // check at the end.
  Truncate(image, cut);
  const fat::VolumeInventory inventory = InventoryOf(image);
  const fat::InventoryEntry* big = Named(inventory, "\\", "BIG     DAT");
  ASSERT_NE(big, nullptr);
  std::vector<std::uint64_t> unreadable;
  const std::string bytes = BytesOf(image, inventory, *big, unreadable);
  // The length is still the full size: what is missing is filled with zeros, so the bytes before
  // the cut can be compared in place.
  ASSERT_EQ(bytes.size(), 100000u);
  const std::uint64_t cluster_bytes = std::uint64_t{layout.bytes_per_sector} * layout.sectors_per_cluster;
  EXPECT_EQ(bytes.substr(0, 10 * cluster_bytes), std::string(10 * cluster_bytes, 'b'));
  EXPECT_EQ(bytes.substr(10 * cluster_bytes, 16), std::string(16, '\0'));
  // Rounded up, (100000 + 511) / 512 is 196 sectors; 10 were kept, so 186 must be named.
  const std::uint64_t sectors = (100000 + layout.bytes_per_sector - 1) / layout.bytes_per_sector;
  ASSERT_EQ(unreadable.size(), sectors - 10 * layout.sectors_per_cluster);
  // Sectors are numbered from the start of the image, so the first missing one is the cut's offset
  // divided by the sector size.
  EXPECT_EQ(unreadable.front(), cut / layout.bytes_per_sector);
  std::vector<std::uint64_t> none;
  EXPECT_EQ(BytesOf(image, inventory, *Named(inventory, "\\", "HELLO   TXT"), none), "hello\n");
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace diskcat::cmd::testing
