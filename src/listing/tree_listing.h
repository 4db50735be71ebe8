#pragma once
// The text of `dir A: /s`: the root as `dir A:` lists it but without the free-bytes line, then
// each subdirectory with its own heading and count, then the totals of all and the free bytes.

#include "drive/fat/directory_entry.h"
#include "drive/medium.h"
#include "listing/listing_sink.h"

namespace diskcat::listing {

// Reads the volume and writes its listing to `out`. Throws DriveError, before anything is
// written, when the boot sector, the root directory or the FAT cannot be read; a subdirectory
// that cannot be read is listed as far as it can be.
void WriteTreeListing(drive::Medium& medium, ListingSink& out, fat::Shown shown = fat::Shown::kVisible);

}  // namespace diskcat::listing
