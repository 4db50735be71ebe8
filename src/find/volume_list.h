#pragma once
// diskcat-find --volumes: one line per diskette of the catalogues, empty ones included, with
// what it holds in all.

#include <cstdio>

#include "find/find_options.h"

namespace diskcat::find {

// The whole program for --volumes: the exit status as for a search (0 when a diskette was
// listed, 1 when none was, 2 on an error).
int RunVolumeList(const FindOptions& options, int out_fd, std::FILE* errors);

}  // namespace diskcat::find
