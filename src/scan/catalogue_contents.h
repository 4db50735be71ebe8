#pragma once
// Reading a catalogue into the index of a scan: the names of a master, the names and block
// digests of the run file.

#include <cstdint>
#include <optional>
#include <string>

#include "scan/catalogue_index.h"

namespace diskcat::scan {

enum class Contents { kNamesOnly, kNamesAndBlocks };

// Reads the open catalogue `fd` up to `end` (to its end when none), named `name` in messages.
// Throws ScanFatal when it is no catalogue or cannot be read.
void ReadCatalogueInto(int fd, std::optional<std::uint64_t> end, const std::string& name, Contents contents,
                       CatalogueIndex& index);

}  // namespace diskcat::scan
