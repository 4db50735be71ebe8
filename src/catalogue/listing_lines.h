#pragma once
// The lines of a catalogue block kept apart from its catalogue (as an index keeps a diskette's
// listing), each classified as the catalogue reader classifies it.

#include <string_view>

#include "catalogue/catalogue_reader.h"

namespace diskcat::catalogue {

// `listing`: the block's lines after its volume line, each ending in CR LF (or LF). Calls
// take(const CatalogueLine&) for each line; the line is valid only during the call.
template <typename Take>
void ForEachListingLine(std::string_view listing, Take&& take) {
  CatalogueLine line;
  while (!listing.empty()) {
    const std::size_t end = listing.find('\n');
    std::string_view text = listing.substr(0, end);
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    if (text.ends_with('\r')) text.remove_suffix(1);
    line.text = text;
    line.kind = ClassifyLine(text, &line.entry);
    take(line);
  }
}

}  // namespace diskcat::catalogue
