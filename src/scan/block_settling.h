#pragma once
// What a scan does with one listed image, in the order of the paths: a listing already
// catalogued is a duplicate; a name a catalogue holds is a clash, settled as the options say;
// everything else goes into the run file under its name.

#include <string>

#include "scan/catalogue_index.h"
#include "scan/image_job.h"
#include "scan/scan_options.h"

namespace diskcat::scan {

struct Settled {
  std::string name;   // the name it is catalogued under (or was found under)
  std::string block;  // what goes into the run file; empty when nothing does
};

// Settles `image` (outcome kCatalogued on entry) against `index`, which learns the new block.
// Sets the image's outcome and reason.
Settled SettleImage(ImageResult& image, Clash clash, CatalogueIndex& index);

}  // namespace diskcat::scan
