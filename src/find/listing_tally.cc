#include "find/listing_tally.h"

#include "catalogue/listing_lines.h"

namespace diskcat::find {

catalogue::DisketteTally TallyOfListing(std::string_view listing) {
  catalogue::DisketteTally tally;
  catalogue::ForEachListingLine(listing, [&](const catalogue::CatalogueLine& line) {
    // A block holds no volume line; one that looks like it is no part of the tally.
    if (line.kind != catalogue::LineKind::kVolume) tally.Take(line);
  });
  return tally;
}

}  // namespace diskcat::find
