#pragma once
// The duplicates of the collection, by diskcat-find --duplicates's rule: files with equal short
// name, size, date and time on more than one diskette. Diskettes are told apart by their volume
// names, so one diskette catalogued twice holds no duplicates; each unnamed diskette is one of
// its own. Groups come in the order their first file comes in the catalogues.

#include <cstdint>
#include <vector>

#include "report/report_collection.h"

namespace diskcat::report {

struct DuplicatePlace {
  std::uint32_t diskette, entry;  // indexes into the collection and the diskette's entries
};

std::vector<std::vector<DuplicatePlace>> DuplicateGroupsOf(const ReportCollection& collection);

}  // namespace diskcat::report
