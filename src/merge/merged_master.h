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
#include "merge/writeback_ahead.h"

namespace diskcat::merge {

struct MergePlan {
  MergeOutcome outcome;
  MasterPlan master;
};

// Works out the merge of the first `end` bytes of MASTER (`master_fd` -1 for a master that does
// not exist yet). A listing byte for byte the one in MASTER leaves that diskette unchanged.
// Throws CatalogueError when MASTER is no catalogue.
MergePlan PlanMerge(int master_fd, std::uint64_t end, NewListings& listings, const ScanProgress& progress = {});

// MASTER's bytes that stay, copied to the new master (inside the kernel) with the replacements
// between them, as far as the plan has settled: while MASTER is still being read, or at the end.
class MasterCopy {
 public:
  MasterCopy(int master_fd, BlockWriter& out);
  // Copies up to `settled` (see ScanProgress) of a plain MASTER.
  void Advance(const MasterPlan& plan, std::uint64_t settled);
  // Nothing is copied yet.
  bool untouched() const { return next_ == 0 && kept_from_ == 0; }

 private:
  void CopySpan(std::uint64_t start, std::uint64_t end);

  int master_fd_;
  BlockWriter& out_;
  WritebackAhead writeback_;
  std::size_t next_ = 0;  // the next substitution
  std::uint64_t kept_from_ = 0;
};

// Writes the merged catalogue that `plan` describes to `out`. A later MASTER diskette of a name
// already replaced is an older listing of the same diskette and is left out. Throws
// CatalogueError when MASTER is no catalogue, posix::Failure when writing fails.
// `started` is the copy made while MASTER was read, if one was (to `out`).
void WriteMergedMaster(int master_fd, std::uint64_t end, const MergePlan& plan, NewListings& listings,
                       BlockWriter& out, MasterCopy* started = nullptr);

}  // namespace diskcat::merge
