/*
 * Visits the subdirectories of a volume depth first, each one before those inside it and siblings
 * in disk order. ToEnter reduces a directory to the names and start clusters worth walking, and
 * WalkBelow reads each, reports it and recurses, with one path vector shared by all levels.
 */
#include "drive/fat/directory_tree.h"

#include <array>

#include "drive/fat/fat_format.h"

namespace diskcat::fat {
namespace {

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// What the walk keeps of a directory while it walks the ones before it. A damaged volume may hold
// 65536 entries on each of the levels, so this is kept small.
struct Waiting {
  std::array<char, kNameLength + kExtensionLength> name;  // as stored
  std::uint32_t first_cluster;

  std::string Component() const {
    const std::string_view stored(name.data(), name.size());
    return PathComponent(stored.substr(0, kNameLength), stored.substr(kNameLength));
  }
};

std::vector<Waiting> ToEnter(const DirectoryContents& contents, Shown shown) {
  std::vector<Waiting> waiting;
  for (const DirectoryEntry& entry : contents.entries) {
    if (!IsWalkedInto(entry, shown)) continue;
    Waiting& kept = waiting.emplace_back();
    (entry.name + entry.extension).copy(kept.name.data(), kept.name.size());
    kept.first_cluster = entry.first_cluster;
  }
  return waiting;
}

void WalkBelow(Volume& volume, std::vector<std::string>& path, const std::vector<Waiting>& waiting,
               TreeVisitor& visitor, Shown shown) {
  // Bounds the recursion, however deep the directories on a volume claim to be nested.
  if (path.size() >= kMaxTreeDepth) return;
  for (const Waiting& entry : waiting) {
    std::optional<DirectoryContents> contents = volume.ReadSubdirectory(entry.first_cluster);
    // A directory that yields no contents is skipped without a visit, and the walk goes on with
    // its siblings.
    if (!contents) continue;
    // Stays on the path for the visit and the levels below; a visitor that wants to keep the path
    // must copy it.
    path.push_back(entry.Component());
    visitor.Subdirectory(path, *contents);
    const std::vector<Waiting> below = ToEnter(*contents, shown);
    // Frees the full entries before recursing, so only the small Waiting records pile up with
    // depth.
    contents.reset();
    WalkBelow(volume, path, below, visitor, shown);
    path.pop_back();
  }
}

}  // namespace

bool IsWalkedInto(const DirectoryEntry& entry, Shown shown) {
  const bool listed = shown == Shown::kAll || !entry.IsHiddenOrSystem();
  return entry.IsDirectory() && !entry.IsVolumeLabel() && listed && !entry.IsDotEntry();
}

// README and TXT give README.TXT; a blank extension adds no dot.
std::string PathComponent(std::string_view name, std::string_view extension) {
  std::string component(TrimTrailingBlanks(name));
  extension = TrimTrailingBlanks(extension);
  if (!extension.empty()) component.append(".").append(extension);
  return component;
}

void WalkSubdirectories(Volume& volume, const DirectoryContents& root, TreeVisitor& visitor, Shown shown) {
  std::vector<std::string> path;
  WalkBelow(volume, path, ToEnter(root, shown), visitor, shown);
}

}  // namespace diskcat::fat
