#pragma once
// One image read and listed: its catalogue block, made by the listing code of `dir A:` and the
// catalogue's own rule, or why it has none. The image is only ever read.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scan/scan_options.h"
#include "scan/scan_outcome.h"

namespace diskcat::scan {

struct ImageWork {
  std::uint64_t sequence = 0;
  std::string path;                   // the file, or the archive that holds the member
  std::optional<std::string> member;  // the member's name inside the archive
  std::vector<std::uint8_t> bytes;    // a member's bytes; empty for a file, read from `path`
  // The members of a KryoFlux capture (one stream file per track), read as one image.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> streams;
  std::optional<Outcome> passed_over;  // set when there is nothing to read, with `reason`
  std::string reason;
  std::uint64_t listing_memory = 0;    // what listing it may take (listing_memory.h)

  // The bytes the work holds.
  std::uint64_t HeldBytes() const {
    std::uint64_t held = bytes.size();
    for (const auto& [name, stream] : streams) held += stream.size();
    return held;
  }
};

struct ImageResult {
  std::uint64_t sequence = 0;
  std::string path;
  std::optional<std::string> member;
  // kCatalogued: listed, `name` and `body` hold its block. Otherwise why not, in `reason`.
  Outcome outcome = Outcome::kDamaged;
  std::string reason;
  std::string name;  // the volume name as read (or made from the file's name), without brackets
  std::string body;  // the block's lines after the bracketed name, each with CR LF
};

struct ListingRules {
  bool whole_tree = false;
  Unlabelled unlabelled = Unlabelled::kFileName;
};

ImageResult ListImage(ImageWork work, const ListingRules& rules);

}  // namespace diskcat::scan
