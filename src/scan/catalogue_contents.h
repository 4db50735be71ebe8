#pragma once
// Reading a catalogue (the master or the run file) into the index of a scan: its names and the
// digests of its blocks, so that a diskette it holds is known when met again.

#include <cstdint>
#include <optional>
#include <string>

#include "scan/catalogue_index.h"

namespace diskcat::scan {

// Reads the open catalogue `fd` up to `end` (to its end when none), named `name` in messages.
// Throws ScanFatal when it is no catalogue or cannot be read.
// Its blocks go into the index with `origin`.
void ReadCatalogueInto(int fd, std::optional<std::uint64_t> end, const std::string& name, CatalogueIndex& index,
                       std::size_t origin);

}  // namespace diskcat::scan
