#pragma once
// The first pass over MASTER: which of its diskettes the runs list again, where their entries lie,
// and whether MASTER's bytes are its lines exactly. A large MASTER is read in ranges on several
// threads; what the ranges hold is then put together in file order.

#include <cstdint>
#include <functional>
#include <vector>

#include "merge/merge_outcome.h"
#include "merge/new_listings.h"

namespace diskcat::merge {

// A MASTER diskette that does not stay as it is: the bytes of its entry, and what takes its place.
struct Substitution {
  std::uint64_t start, end;
  const NewListing* replacement;  // null: left out, as an older listing of a name already replaced
};

struct MasterPlan {
  std::vector<Substitution> substitutions;
  std::uint64_t data_end = 0;  // where the file's data ends (its size, or a Ctrl-Z)
  bool plain = true;           // every line lies in the file as it reads, ended by CR LF
};

// A Ctrl-Z at `mark_at` ends what diskcat reads of a catalogue; a merge that stopped there would
// drop what follows. Throws CatalogueError (at `line`) unless only more Ctrl-Z bytes (the padding
// of an old DOS copy) follow it, up to `size`.
void RefuseBytesAfterEndMark(int fd, std::uint64_t mark_at, std::uint64_t size, std::uint64_t line);

// Marks the listings that replace a MASTER diskette as placed, and counts into `outcome` the
// diskettes listed again and the others. Reads the first `end` bytes of MASTER. Throws
// CatalogueError when MASTER is no catalogue, or when a Ctrl-Z would leave bytes of it unread.
// `progress`, when given, is told after each range what is settled so far: every substitution of
// `so_far` that starts before `settled` is closed, and MASTER's bytes before `settled` keep their
// fate, so that the new master can be written while the rest of MASTER is still being read.
using ScanProgress = std::function<void(const MasterPlan& so_far, std::uint64_t settled)>;
MasterPlan ScanMaster(int master_fd, std::uint64_t end, NewListings& listings, MergeOutcome& outcome,
                      const ScanProgress& progress = {});

}  // namespace diskcat::merge
