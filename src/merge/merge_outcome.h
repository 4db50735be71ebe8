#pragma once
// What a merge does to the master, diskette by diskette.

#include <cstddef>
#include <string>
#include <vector>

namespace diskcat::merge {

// A MASTER diskette whose listing a run changes: the files that go out of the master with the
// old listing, and those that come with the new one ("NAME.EXT", "DIR\NAME.EXT").
struct ReplacedDiskette {
  std::string volume_line;
  std::vector<std::string> gone, came;
};

struct MergeOutcome {
  std::size_t added = 0, replaced = 0, unchanged = 0, removed = 0;
  std::size_t left_out = 0;  // older MASTER listings of a name listed again
  std::vector<std::string> added_names;  // volume lines
  std::vector<ReplacedDiskette> replacements;
  std::vector<ReplacedDiskette> removals;  // nothing comes
  std::vector<std::string> not_in_master;  // volume lines asked to be removed that MASTER lacks
  std::size_t diskettes() const { return added + replaced + unchanged; }
  // Whether the merged master differs from MASTER by any diskette.
  bool changes() const { return added + replaced + removed + left_out > 0; }
};

}  // namespace diskcat::merge
