#pragma once
// What changed between two collections: the diskettes added, gone and changed, matched by volume
// name (the n-th diskette of a name in OLD with the n-th of that name in NEW), and for each changed
// one the files that go, come and change. A file changes when its bytes do, by the strongest hash
// both sides have; without one, when its size or its date and time do (to the minute unless both
// sides give the seconds).

#include <cstddef>
#include <string>
#include <vector>

#include "diff/collection_snapshot.h"

namespace diskcat::diff {

struct FileChange {
  const SnapshotFile* old_file;
  const SnapshotFile* new_file;
  bool by_hash;  // the bytes differ (else the size or the date)
};

struct DisketteChange {
  std::string name;
  std::vector<const SnapshotFile*> gone, came;
  std::vector<FileChange> changed;
};

struct CollectionDiff {
  std::vector<std::string> added, gone;  // volume names
  std::vector<DisketteChange> changed;
  std::size_t unchanged = 0;
  bool same() const { return added.empty() && gone.empty() && changed.empty(); }
};

// The snapshots must outlive the result, which points into them.
CollectionDiff CompareCollections(const Snapshot& old_side, const Snapshot& new_side);

}  // namespace diskcat::diff
