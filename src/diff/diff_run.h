#pragma once
// The whole of diskcat-diff after its command line: both sides read, compared and told.

#include <cstdio>

#include "diff/diff_options.h"

namespace diskcat::diff {

// Returns the exit status, as diff's: 0 the same, 1 different, 2 an error (said on `errors`).
int RunDiff(const DiffOptions& options, std::FILE* out, std::FILE* errors);

}  // namespace diskcat::diff
