#pragma once
// The text of `dir A: /s`: the root as `dir A:` lists it but without the free-bytes line, then
// each subdirectory with its own heading and count, then the totals of all and the free bytes.

#include "cmd/fat/medium.h"
#include "cmd/listing_writer.h"

namespace diskcat::cmd {

// Reads the volume and writes its listing to `out`. Throws DriveError, before anything is
// written, when the boot sector, the root directory or the FAT cannot be read; a subdirectory
// that cannot be read is listed as far as it can be.
void WriteTreeListing(fat::Medium& medium, ListingWriter& out);

}  // namespace diskcat::cmd
