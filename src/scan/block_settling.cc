#include "scan/block_settling.h"

namespace diskcat::scan {

Settled SettleImage(ImageResult& image, Clash clash, CatalogueIndex& index) {
  BodyDigest digest;
  digest.Add(image.body);
  const std::string body_digest = digest.Value();
  Settled settled{image.name, {}};
  if (index.HoldsDuplicate(image.name, body_digest)) {
    image.outcome = Outcome::kDuplicate;
    image.reason = "the same listing is already catalogued";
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
  index.AddBlock(settled.name, body_digest);
  settled.block = "[" + settled.name + "]\r\n" + image.body;
  return settled;
}

}  // namespace diskcat::scan
