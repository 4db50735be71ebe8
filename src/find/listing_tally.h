#pragma once
// What a diskette of an index holds in all, from the catalogue block the index keeps of it: the
// same figures --volumes gives for that block in a catalogue.

#include <string_view>

#include "catalogue/diskette_tally.h"

namespace diskcat::find {

// `listing`: the block's lines after its volume line, each ending in CR LF (or LF).
catalogue::DisketteTally TallyOfListing(std::string_view listing);

}  // namespace diskcat::find
