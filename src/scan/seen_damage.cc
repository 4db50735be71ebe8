#include "scan/seen_damage.h"

#include "drive/fat/directory_tree.h"
#include "drive/fat/file_chain.h"

namespace diskcat::scan {
namespace {

std::string DosPath(const std::string& directory, const std::string& component) {
  const std::string folder = "A:" + directory;
  if (component.empty()) return folder;
  return folder + (folder.ends_with('\\') ? "" : "\\") + component;
}

bool InListing(const fat::DirectoryFault& fault, bool whole_tree, fat::Shown shown) {
  if (fault.directory == "\\") return true;
  return whole_tree && (fault.shown_by_default || shown == fat::Shown::kAll);
}

}  // namespace

SeenDamage DamageOf(const fat::VolumeInventory& inventory, bool whole_tree, fat::Shown shown) {
  SeenDamage seen;
  for (const fat::DirectoryFault& fault : inventory.directory_faults) {
    const std::string line = "the directory " + DosPath(fault.directory, "") + " is cut short: " + fault.fault;
    seen.named.push_back(line);
    if (!seen.listing_cut && InListing(fault, whole_tree, shown)) seen.listing_cut = line;
  }
  // A FAT32 root's chain is named as a subdirectory's is on its entry.
  if (inventory.root_chain.faults != 0) {
    seen.named.push_back(DosPath("\\", "") + ": " + fat::ChainFaultNames(inventory.root_chain.faults));
  }
  for (const fat::InventoryEntry& item : inventory.entries) {
    // What an undelete could not recover is no damage: the clusters were free to be reused.
    if (item.deleted || item.chain.faults == 0) continue;
    const std::string name = fat::PathComponent(item.entry.name, item.entry.extension);
    seen.named.push_back(DosPath(item.directory, name) + ": " + fat::ChainFaultNames(item.chain.faults));
  }
  return seen;
}

}  // namespace diskcat::scan
