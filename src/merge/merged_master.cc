#include "merge/merged_master.h"

#include "catalogue/catalogue_reader.h"

namespace diskcat {
namespace {

enum class Fate { kKept, kReplaced, kLeftOut };

void Put(BlockWriter* out, std::string_view bytes) {
  if (out != nullptr) out->Put(bytes);
}

}  // namespace

MergeOutcome WriteMergedMaster(int master_fd, NewListings& listings, BlockWriter* out) {
  MergeOutcome outcome;
  if (master_fd >= 0) {
    CatalogueReader reader(master_fd, ReadDetail::kVolumeLinesOnly);
    CatalogueLine line;
    Fate fate = Fate::kKept;
    while (reader.Next(line)) {
      if (line.kind == LineKind::kVolume) {
        NewListing* replacement = listings.ReplacementFor(line.text);
        fate = replacement == nullptr ? Fate::kKept : replacement->placed ? Fate::kLeftOut : Fate::kReplaced;
        if (fate == Fate::kKept) ++outcome.unchanged;
        if (fate == Fate::kReplaced) {
          ++outcome.replaced;
          outcome.replaced_names.push_back(replacement->volume_line);
          replacement->placed = true;
          Put(out, replacement->lines);
        }
      }
      if (fate != Fate::kKept) continue;
      Put(out, line.text);
      Put(out, "\r\n");
    }
  }
  for (NewListing& listing : listings.all()) {
    if (listing.placed) continue;
    ++outcome.added;
    outcome.added_names.push_back(listing.volume_line);
    Put(out, listing.lines);
  }
  if (out != nullptr) out->Flush();
  return outcome;
}

}  // namespace diskcat
