/*
 * Builds fake diskettes and the listings expected from them, and feeds diskettes to the
 * interpreter through its listing hook.
 */
#include "dialogue/diskettes.h"

#include <algorithm>

#include "dialogue/run_harness.h"

namespace diskcat::testing {

FakeDiskette Unreadable() {
  FakeDiskette disk;
  disk.readable = false;
  return disk;
}

FakeDiskette Labelled(const std::string& label) {
  FakeDiskette disk;
  disk.label = label;
  return disk;
}

std::string CatalogueOf(const std::string& label) {
  return Lines({"[" + label + "]", "HELLO    TXT             6 12-20-26  10:47p",
                "        1 file(s)              6 bytes", "                       1,456,640 bytes free"});
}

void InsertInTurn(FakeInterpreter& interpreter, std::vector<FakeDiskette> diskettes) {
  interpreter.before_listing = [&interpreter, diskettes = std::move(diskettes)](int listing) {
    // Listings count from 1: with two diskettes, listing 3 gives min(3, 2) - 1 = 1. The vector
    // must not be empty.
    const std::size_t at = std::min<std::size_t>(listing, diskettes.size()) - 1;
    interpreter.disk = diskettes[at];
  };
}

}  // namespace diskcat::testing
