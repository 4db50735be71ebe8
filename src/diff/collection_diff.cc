#include "diff/collection_diff.h"

#include <map>
#include <unordered_map>

namespace diskcat::diff {
namespace {

// A diskette's key: its name, and which of the diskettes of that name it is.
using DisketteKey = std::pair<std::string, std::size_t>;

std::map<DisketteKey, const SnapshotDiskette*> ByKey(const Snapshot& snapshot) {
  std::map<DisketteKey, const SnapshotDiskette*> keyed;
  std::unordered_map<std::string, std::size_t> seen;
  for (const SnapshotDiskette& diskette : snapshot.diskettes) keyed[{diskette.name, seen[diskette.name]++}] = &diskette;
  return keyed;
}

std::vector<DisketteKey> KeysInOrder(const Snapshot& snapshot) {
  std::vector<DisketteKey> keys;
  std::unordered_map<std::string, std::size_t> seen;
  for (const SnapshotDiskette& diskette : snapshot.diskettes) keys.emplace_back(diskette.name, seen[diskette.name]++);
  return keys;
}

// Whether the bytes differ, by the strongest hash both sides have; empty when neither has one.
std::optional<bool> BytesDiffer(const SnapshotFile& a, const SnapshotFile& b) {
  for (auto hash : {&SnapshotFile::sha256, &SnapshotFile::sha1, &SnapshotFile::md5, &SnapshotFile::crc32}) {
    if (!(a.*hash).empty() && !(b.*hash).empty()) return a.*hash != b.*hash;
  }
  return std::nullopt;
}

// A catalogue gives the time to the minute: the seconds count only when both sides give them.
bool DatesDiffer(const std::string& a, const std::string& b) {
  if (a.size() == b.size()) return a != b;
  return a.substr(0, 16) != b.substr(0, 16);
}

bool InRoot(const SnapshotFile& file) {
  const std::size_t cut = file.path.find('\\');
  return cut == std::string::npos || cut + 1 == file.path.size();
}

void CompareFiles(const SnapshotDiskette& old_disk, const SnapshotDiskette& new_disk, DisketteChange& change) {
  // A listing of the root alone says nothing of the files below it: only the root is compared.
  const bool root_only = !old_disk.whole_tree || !new_disk.whole_tree;
  std::unordered_map<std::string, const SnapshotFile*> new_by_path;
  for (const SnapshotFile& file : new_disk.files) {
    if (!root_only || InRoot(file)) new_by_path.emplace(file.path, &file);
  }
  std::unordered_map<std::string, const SnapshotFile*> old_by_path;
  for (const SnapshotFile& file : old_disk.files) {
    if (root_only && !InRoot(file)) continue;
    old_by_path.emplace(file.path, &file);
    const auto found = new_by_path.find(file.path);
    if (found == new_by_path.end()) {
      change.gone.push_back(&file);
      continue;
    }
    const SnapshotFile& now = *found->second;
    if (file.is_directory && now.is_directory) continue;
    const std::optional<bool> bytes = file.is_directory != now.is_directory ? std::optional(true) : BytesDiffer(file, now);
    if (bytes ? *bytes : file.size != now.size || DatesDiffer(file.modified, now.modified)) {
      change.changed.push_back({&file, &now, bytes.has_value()});
    }
  }
  for (const SnapshotFile& file : new_disk.files) {
    if ((!root_only || InRoot(file)) && !old_by_path.contains(file.path)) change.came.push_back(&file);
  }
}

}  // namespace

CollectionDiff CompareCollections(const Snapshot& old_side, const Snapshot& new_side) {
  CollectionDiff diff;
  const auto old_keyed = ByKey(old_side), new_keyed = ByKey(new_side);
  for (const DisketteKey& key : KeysInOrder(old_side)) {
    const auto found = new_keyed.find(key);
    if (found == new_keyed.end()) {
      diff.gone.push_back(key.first);
      continue;
    }
    DisketteChange change{key.first, {}, {}, {}};
    CompareFiles(*old_keyed.at(key), *found->second, change);
    if (change.gone.empty() && change.came.empty() && change.changed.empty()) ++diff.unchanged;
    else diff.changed.push_back(std::move(change));
  }
  for (const DisketteKey& key : KeysInOrder(new_side)) {
    if (!old_keyed.contains(key)) diff.added.push_back(key.first);
  }
  return diff;
}

}  // namespace diskcat::diff
