#pragma once
// The whole of diskcat-identify after its command line: the DATs read, then every diskette of the
// index matched and told, or counted per DAT.

#include <cstdio>

#include "identify/identify_options.h"

namespace diskcat::identify {

// Returns the exit status: 0 every diskette looked at, 2 an error (said on `errors`).
int RunIdentify(const IdentifyOptions& options, std::FILE* out, std::FILE* errors);

}  // namespace diskcat::identify
