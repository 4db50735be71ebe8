#pragma once
// A whole scan: the catalogues checked and read, the images listed in parallel and settled in
// the order of their paths (duplicate, clash, name), the blocks appended to the run file, the
// report and the summary. Returns the exit status.

#include <cstdio>

#include "scan/scan_options.h"

namespace diskcat::scan {

int RunScan(const ScanOptions& options, std::FILE* out, std::FILE* err);

}  // namespace diskcat::scan
