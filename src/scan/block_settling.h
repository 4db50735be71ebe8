#pragma once
// What a scan does with one listed image, in the order of the paths: a name and listing already
// catalogued are already catalogued; a name a catalogue holds with another listing is a clash,
// settled as the options say; everything else goes into the run file under its name.

#include <cstddef>
#include <optional>
#include <string>

#include "scan/catalogue_index.h"
#include "scan/image_job.h"
#include "scan/scan_options.h"

namespace diskcat::scan {

struct Settled {
  std::string name;   // the name it is catalogued under (or was found under)
  std::string block;  // what goes into the run file; empty when nothing does
  std::string body_digest;
  // For an image already catalogued: the origin of the block it repeats (see CatalogueIndex).
  std::optional<std::size_t> found_in;
};

// Settles `image` (outcome kCatalogued on entry) against `index`, which learns the new block
// with `origin`. Sets the image's outcome, and its reason for a clash.
Settled SettleImage(ImageResult& image, Clash clash, CatalogueIndex& index, std::size_t origin);

}  // namespace diskcat::scan
