#pragma once
// The diskettes of a collection index as the report shows them: each one's tree from the listing
// the index keeps, with what only the index knows: its image and the identical copies of it, its
// serial number and file system, and per file its hashes, type and damage.

#include <cstdint>
#include <cstdio>
#include <string>

#include "index/index_reader.h"
#include "report/report_collection.h"

namespace diskcat::report {

// Adds the index's diskettes to `collection` as catalogue number `catalogue`. An image whose
// sectors equal an earlier one's is a copy of that diskette, not a diskette of its own. False when
// the index fails while it is read (reported on `errors` under `shown`).
bool ReadIndex(index::IndexReader& reader, const std::string& shown, std::uint32_t catalogue,
               ReportCollection& collection, std::FILE* errors);

}  // namespace diskcat::report
