#pragma once
// The damage a scan can see on a diskette: chains that loop, leave the FAT, cross another's or
// do not fit their size, and directories cut short. A listing that passes through a directory
// cut short is not the one DOS would have printed whole, and is never catalogued.

#include <optional>
#include <string>
#include <vector>

#include "drive/fat/directory_entry.h"
#include "drive/fat/volume_inventory.h"

namespace diskcat::scan {

struct SeenDamage {
  std::vector<std::string> named;          // one line each: "A:\GAMES\DOOM.EXE: loop, cross-link"
  std::optional<std::string> listing_cut;  // why the listing is not whole, when it is not
};

// `whole_tree` and `shown` are the listing's: a directory it does not list cannot cut it short.
SeenDamage DamageOf(const fat::VolumeInventory& inventory, bool whole_tree, fat::Shown shown);

}  // namespace diskcat::scan
