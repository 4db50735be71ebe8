/*
 * Decides what becomes of a scanned image against the catalogue index: it is a duplicate, skipped,
 * renamed, or given a block under its own name. The duplicate check comes first, so the clash rule
 * applies only to images not found as duplicates.
 */
#include "scan/block_settling.h"

#include "scan/body_digest.h"

namespace diskcat::scan {

Settled SettleImage(ImageResult& image, Clash clash, CatalogueIndex& index, std::size_t origin) {
  Settled settled{image.name, {}, BodyDigestOf(image.body), {}};
  const std::string& body_digest = settled.body_digest;
  settled.found_in = index.FindDuplicate(image.name, body_digest);
  if (settled.found_in) {
    image.outcome = Outcome::kAlreadyCatalogued;
    return settled;
  }
  if (index.HoldsName(image.name)) {
    const std::string taken = "[" + image.name + "] is already catalogued";
    switch (clash) {
      case Clash::kSkip:
        image.outcome = Outcome::kSkipped;
        image.reason = taken;
        return settled;
      case Clash::kRename:
        settled.name = index.FreeName(image.name);
        image.outcome = Outcome::kRenamed;
        image.reason = taken + "; renamed [" + settled.name + "]";
        break;
      case Clash::kOverwrite:
        image.reason = taken + "; the new listing replaces it at the merge";
        break;
    }
  }
  // Duplicate and skipped images have returned by now, so they add nothing to the index. A renamed
  // image is entered under its new name, which also heads its block.
  index.AddBlock(settled.name, body_digest, origin);
  settled.block = "[" + settled.name + "]\r\n" + image.body;
  return settled;
}

}  // namespace diskcat::scan
