#pragma once
// The new master catalogue: MASTER's diskettes in their order, each one that a run lists again
// replaced in place by its newest listing, then the runs' new diskettes. A first pass over MASTER
// finds the diskettes that are replaced; the second copies the rest of MASTER as it lies (inside
// the kernel), so a master of any size takes little memory and little more time than a copy.

#include <cstddef>
#include <string>
#include <vector>

#include "merge/block_writer.h"
#include "merge/new_listings.h"

namespace diskcat {

struct MergeOutcome {
  std::size_t added = 0, replaced = 0, unchanged = 0;
  std::vector<std::string> added_names, replaced_names;  // volume lines, for --dry-run
  std::size_t diskettes() const { return added + replaced + unchanged; }
};

// Reads MASTER from `master_fd` (-1 for a master that does not exist yet) and writes the merged
// catalogue to `out` (null: only work out the outcome). A later MASTER diskette of a name already
// replaced is an older listing of the same diskette and is left out. Throws CatalogueError when
// MASTER is no catalogue, std::system_error when writing fails.
MergeOutcome WriteMergedMaster(int master_fd, NewListings& listings, BlockWriter* out);

}  // namespace diskcat
