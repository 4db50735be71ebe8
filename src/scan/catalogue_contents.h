#pragma once
// Reading a catalogue into the index of a scan: the names of a master, the names and block
// digests of the run file.

#include <string>

#include "scan/catalogue_index.h"

namespace diskcat::scan {

enum class Contents { kNamesOnly, kNamesAndBlocks };

// Reads the open catalogue `fd`, named `name` in messages. Throws ScanFatal when it is no
// catalogue or cannot be read.
void ReadCatalogueInto(int fd, const std::string& name, Contents contents, CatalogueIndex& index);

}  // namespace diskcat::scan
