#pragma once
// One image read and listed: its catalogue block, made by the listing code of `dir A:` and the
// catalogue's own rule, or why it has none. The image is only ever read.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drive/fat/directory_entry.h"
#include "index/diskette_record.h"
#include "index/index_writer.h"
#include "posix/unique_fd.h"

#include "scan/scan_options.h"
#include "scan/scan_outcome.h"

namespace diskcat::scan {

struct ImageWork {
  std::uint64_t sequence = 0;
  std::string path;                   // the file, or the archive that holds the member
  std::optional<std::string> member;  // the member's name inside the archive
  std::vector<std::uint8_t> bytes;    // a member's bytes; empty for a file, read from `path`
  // A file as the walk opened it, and the start it read of it to tell an archive: the lister
  // reads on from there. When not open, the lister opens `path` itself.
  posix::UniqueFd fd;
  std::vector<std::uint8_t> head;
  // The members of a KryoFlux capture (one stream file per track), read as one image.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> streams;
  std::optional<Outcome> passed_over;  // set when there is nothing to read, with `reason`
  std::string reason;
  index::ImageFile file;               // the file's size, time and inode, for the index
  // Set when the index holds the image as it is now: it is not read again.
  const index::StoredImage* unchanged = nullptr;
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
  std::vector<std::string> damage;  // the faults it was seen to have: "A:\GAME.EXE: loop"
  index::ImageFile file;
  bool unchanged = false;  // taken from the index, not read
  std::shared_ptr<const index::DisketteRecord> record;  // what the index gets, when it is written
  // For a listed image: a digest of its boot sector, and of all its sectors for a member of an
  // archive (whose bytes are gone once it is listed; a file's are read again when needed). With an
  // index, that of every image read whole for it, taken from its record.
  std::string boot_digest;
  std::optional<std::string> sector_digest;
  // The image of this scan it repeats, when it holds the very same sectors.
  std::optional<std::string> copy_of;
  std::optional<std::string> copy_of_member;
};

struct ListingRules {
  bool whole_tree = false;
  fat::Shown shown = fat::Shown::kVisible;
  Unlabelled unlabelled = Unlabelled::kFileName;
  // With an index: what it held when the scan began; every image read is read whole for it.
  const std::map<index::ImageKey, index::StoredImage>* stored = nullptr;
  // With an index: the libmagic helpers of each job, typing its files while it reads on.
  unsigned type_helpers = 1;
};

ImageResult ListImage(ImageWork work, const ListingRules& rules);

}  // namespace diskcat::scan
