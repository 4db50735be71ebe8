#pragma once
// The new master catalogue: MASTER's diskettes in their order, each one that a run lists again
// replaced in place by its newest listing (or taken out, when it is to be removed), then the
// runs' new diskettes. A first pass over MASTER
// finds the diskettes that are replaced and what changes in them; the second copies the rest of
// MASTER as it lies (inside the kernel), so a master of any size takes little memory and little
// more time than a copy.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "merge/block_writer.h"
#include "merge/merge_outcome.h"
#include "merge/master_scan.h"
#include "merge/new_listings.h"

namespace diskcat::merge {

struct MergePlan {
  MergeOutcome outcome;
  MasterPlan master;
};

// Works out the merge of the first `end` bytes of MASTER (`master_fd` -1 for a master that does
// not exist yet). A listing byte for byte the one in MASTER leaves that diskette unchanged.
// Throws CatalogueError when MASTER is no catalogue.
MergePlan PlanMerge(int master_fd, std::uint64_t end, NewListings& listings);

// Writes the merged catalogue that `plan` describes to `out`. A later MASTER diskette of a name
// already replaced is an older listing of the same diskette and is left out. Throws
// CatalogueError when MASTER is no catalogue, std::system_error when writing fails.
void WriteMergedMaster(int master_fd, std::uint64_t end, const MergePlan& plan, NewListings& listings,
                       BlockWriter& out);

}  // namespace diskcat::merge
