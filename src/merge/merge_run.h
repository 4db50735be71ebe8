#pragma once
// The whole of diskcat-merge after its command line: the checks that refuse a merge before
// anything changes, the merge, and its one summary line.

#include <cstdio>

#include "merge/merge_options.h"

namespace diskcat::merge {

// Returns the exit status: 0 merged (or, with --dry-run, would merge), 2 refused or failed with
// MASTER unchanged.
int RunMerge(const MergeOptions& options, std::FILE* out, std::FILE* errors);

}  // namespace diskcat::merge
