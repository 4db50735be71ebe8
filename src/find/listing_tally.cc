#include "find/listing_tally.h"

namespace diskcat::find {

catalogue::DisketteTally TallyOfListing(std::string_view listing) {
  catalogue::DisketteTally tally;
  catalogue::CatalogueLine line;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view text = listing.substr(0, end);
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    if (text.ends_with('\r')) text.remove_suffix(1);
    line.text = text;
    line.kind = catalogue::ClassifyLine(text, &line.entry);
    // A block holds no volume line; one that looks like it is no part of the tally.
    if (line.kind != catalogue::LineKind::kVolume) tally.Take(line);
  }
  return tally;
}

}  // namespace diskcat::find
