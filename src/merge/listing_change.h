#pragma once
// What replacing one diskette's listing by another does to the master: the files that go out
// with the old listing and the files that come with the new one. A file on both, by path and
// name, stays, even when its size or date changed.

#include <string>
#include <string_view>
#include <vector>

namespace diskcat::merge {

struct ListingChange {
  std::vector<std::string> gone, came;  // "NAME.EXT" or "DIR\SUB\NAME.EXT", in listing order
};

// Compares two diskette entries (volume line first, lines ended by CR LF, as a catalogue holds
// them).
ListingChange CompareListings(std::string_view old_entry, std::string_view new_entry);

}  // namespace diskcat::merge
