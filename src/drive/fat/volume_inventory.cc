/*
 * Walks the directory tree depth first: the raw records along a directory's chain are gathered,
 * then decoded into entries, and only when all of them are in the list are its subdirectories
 * entered. Two pieces of state last for the whole walk: the set of clusters read as directories,
 * which ends it on a damaged tree, and the map from cluster to owner, which finds cross-links.
 * Owners are indices into the entry list, so entries may be appended but not removed or reordered.
 */
#include "drive/fat/volume_inventory.h"

#include <unordered_map>

#include "drive/drive_error.h"
#include "drive/fat/cluster_set.h"
#include "drive/fat/directory_tree.h"
#include "drive/fat/fat_format.h"
#include "drive/fat/fat_table.h"
#include "drive/fat/sector_reader.h"
#include "drive/fat/volume.h"

namespace diskcat::fat {
namespace {

struct RawDirectory {
  std::vector<std::uint8_t> records;
  std::string fault;  // why the records end early, if they do
};

class InventoryWalk {
 public:
  // `out.layout` must be filled in already: the FAT table and the cluster set are built from it.
  InventoryWalk(drive::Medium& medium, VolumeInventory& out)
      : medium_(medium), out_(out), table_(medium, out.layout), directories_(out.layout.cluster_count + 1) {}

  void Run() {
    RawDirectory root = ReadRoot();
    Take("\\", true, root, 0);
  }

 private:
  RawDirectory ReadRoot() {
    const VolumeLayout& layout = out_.layout;
    RawDirectory root;
    if (layout.type != FatType::kFat32) {
      // The listing cannot be made without the root: a sector of it that cannot be read stops the scan.
      root.records = medium_.Read(layout.root_offset, layout.root_bytes);
      return root;
    }
    root = ReadChainRecords(layout.root_cluster, &out_.root_chain);
    Claim(out_.root_chain, kRootOwner);
    return root;
  }

  // The records of a directory whose chain starts at `first`; `owner` is its entry, which gets the chain.
  RawDirectory ReadChainRecords(std::uint32_t first, FileChain* owner) {
    RawDirectory directory;
    // No size is passed, unlike for a file. Of several faults the one found last is kept, so a
    // crossing found below replaces "loop".
    FileChain chain = WalkChain(table_, out_.layout, first, std::nullopt);
    if (chain.faults & kChainLoops) directory.fault = "loop";
    if (chain.faults & kChainLeavesFat) directory.fault = "outside the FAT";
    std::vector<std::uint8_t> cluster;
    for (std::size_t i = 0; i < chain.clusters.size(); ++i) {
      // Cuts the chain before a cluster that was already read as a directory: of 5, 6, 9 with 9
      // read before, 5 and 6 stay. If the first cluster is the one, no records and no clusters are
      // left.
      if (!directories_.Insert(chain.clusters[i])) {
        directory.fault = "crosses another directory";
        chain.clusters.resize(i);
        break;
      }
      std::vector<std::uint64_t> unreadable;
      ReadSectors(medium_, out_.layout.ClusterOffset(chain.clusters[i]), out_.layout.ClusterBytes(),
                  out_.layout.bytes_per_sector, cluster, unreadable);
      // The whole cluster is dropped, since the zeros ReadSectors puts in for a bad sector would
      // pass for the end mark. The chain keeps its clusters.
      if (!unreadable.empty()) {
        directory.fault = "unreadable sector " + std::to_string(unreadable.front());
        break;
      }
      directory.records.insert(directory.records.end(), cluster.begin(), cluster.end());
      if (directory.records.size() >= kMaxDirectoryRecords * kDirEntrySize) break;
    }
    if (owner != nullptr) *owner = std::move(chain);
    return directory;
  }

  // `shown` is false once this directory or one above it is hidden or system, and passes down to
  // the entries.
  void Take(const std::string& path, bool shown, const RawDirectory& directory, std::size_t depth) {
    if (!directory.fault.empty()) out_.directory_faults.push_back({path, shown, directory.fault});
    std::vector<std::size_t> subdirectories;
    LongNameAssembler long_name;
    const std::vector<std::uint8_t>& bytes = directory.records;
    for (std::size_t at = 0; at + kDirEntrySize <= bytes.size(); at += kDirEntrySize) {
      const std::uint8_t* record = bytes.data() + at;
      const RecordKind kind = KindOf(record);
      if (kind == RecordKind::kEnd) break;
      if (kind == RecordKind::kLongNameSlot) {
        long_name.AddSlot(record);
        continue;
      }
      const bool deleted = kind == RecordKind::kDeleted;
      // A deleted long-name slot is known only by its attribute and makes no entry of its own.
      if (deleted && (record[kAttributeOffset] & kAttrLongNameMask) == kAttrLongName) continue;
      InventoryEntry& entry = out_.entries.emplace_back();
      entry.directory = path;
      entry.entry = DecodeEntry(record);
      entry.entry.long_name = deleted ? std::nullopt : long_name.TakeFor(record);
      // Slots gathered before a deleted entry are dropped, or the next live entry could take their
      // name.
      if (deleted) long_name.Reset();
      entry.deleted = deleted;
      entry.shown_by_default = shown && !entry.entry.IsHiddenOrSystem();
      // "." and ".." lead back to this directory and its parent, so following them would claim
      // clusters that have an owner.
      if (entry.entry.IsVolumeLabel() || entry.entry.IsDotEntry()) continue;
      if (deleted) {
        // The recovered chain is not claimed, so a deleted file never marks a live one as
        // cross-linked.
        if (!entry.entry.IsDirectory()) entry.chain = RecoverDeleted(table_, out_.layout, FirstCluster(entry.entry), entry.entry.size);
        continue;
      }
      if (entry.entry.IsDirectory()) {
        subdirectories.push_back(out_.entries.size() - 1);
        continue;
      }
      entry.chain = WalkChain(table_, out_.layout, FirstCluster(entry.entry), entry.entry.size);
      Claim(entry.chain, out_.entries.size() - 1);
    }
    for (const std::size_t index : subdirectories) Enter(path, index, depth);
  }

  void Enter(const std::string& parent, std::size_t index, std::size_t depth) {
    const InventoryEntry& entry = out_.entries[index];
    const std::string path = (parent == "\\" ? parent : parent + "\\") + PathComponent(entry.entry.name, entry.entry.extension);
    // Copied here, as `path` is, because Take appends to the entries and may move them: `entry`
    // must not be used after that call.
    const bool shown = entry.shown_by_default;
    // Bounds the recursion. The root has depth 0, so directories down to depth kMaxTreeDepth are
    // read; a deeper one stays listed with an empty chain.
    if (depth >= kMaxTreeDepth) return;
    FileChain chain;
    const RawDirectory directory = ReadChainRecords(FirstCluster(entry.entry), &chain);
    out_.entries[index].chain = std::move(chain);
    Claim(out_.entries[index].chain, index);
    Take(path, shown, directory, depth + 1);
  }

  // On FAT12 and FAT16 only the low half counts: a stored 00050002h means cluster 2.
  std::uint32_t FirstCluster(const DirectoryEntry& entry) const {
    return out_.layout.type == FatType::kFat32 ? entry.first_cluster & kFat32EntryMask : entry.first_cluster & 0xFFFF;
  }

  // The owner of a FAT32 root's clusters, which has no entry.
  static constexpr std::size_t kRootOwner = static_cast<std::size_t>(-1);

  FileChain& ChainOf(std::size_t owner) { return owner == kRootOwner ? out_.root_chain : out_.entries[owner].chain; }

  // Marks both chains when a cluster of `chain`, that of `owner`, belongs to another already.
  void Claim(FileChain& chain, std::size_t owner) {
    for (const std::uint32_t cluster : chain.clusters) {
      // The first owner keeps the cluster. If entry 3 holds cluster 40 and entry 7 claims it, both
      // are marked and 40 stays with 3.
      const auto [held, fresh] = owners_.emplace(cluster, owner);
      if (fresh || held->second == owner) continue;
      chain.faults |= kChainCrossLinked;
      ChainOf(held->second).faults |= kChainCrossLinked;
    }
  }

  drive::Medium& medium_;
  VolumeInventory& out_;
  FatTable table_;
  ClusterSet directories_;
  std::unordered_map<std::uint32_t, std::size_t> owners_;
};

}  // namespace

VolumeInventory TakeInventory(drive::Medium& medium) {
  VolumeInventory inventory;
  // The temporary Volume serves only to read and check the boot sector; its layout is copied
  // before it goes.
  inventory.layout = Volume(medium).layout();
  InventoryWalk(medium, inventory).Run();
  return inventory;
}

}  // namespace diskcat::fat
