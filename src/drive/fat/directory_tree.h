#pragma once
// The subdirectories below the root, depth first in directory order.

#include <string>
#include <string_view>
#include <vector>

#include "drive/fat/directory_entry.h"
#include "drive/fat/volume.h"

namespace diskcat::fat {

// Subdirectories deeper than this below the root are not entered.
inline constexpr std::size_t kMaxTreeDepth = 32;

class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  // One subdirectory that could be entered; `path` holds its short names from the root down.
  virtual void Subdirectory(const std::vector<std::string>& path, const DirectoryContents& contents) = 0;
};

// Whether the walk enters the directory an entry names: a directory the listing shows, other than
// "." and "..".
bool IsWalkedInto(const DirectoryEntry& entry, Shown shown = Shown::kVisible);

// "NAME.EXT", or "NAME" without an extension: a short name's 8 and 3 stored bytes as a path component.
std::string PathComponent(std::string_view name, std::string_view extension);

// Visits every subdirectory below `root` that can be entered (see Volume::ReadSubdirectory), each
// once, and stops kMaxTreeDepth levels down.
void WalkSubdirectories(Volume& volume, const DirectoryContents& root, TreeVisitor& visitor,
                        Shown shown = Shown::kVisible);

}  // namespace diskcat::fat
