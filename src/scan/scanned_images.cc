/*
 * Remembers the images whose blocks a scan added and tells when a later image repeats one.
 * NameRepeats drives the rest: an image whose listing was already found is compared with the image
 * at that origin, while one that brought a new block is looked up by its listing and boot digests,
 * then added. Both ways end in SameSectors, which reads sectors only when a comparison needs them.
 */
#include "scan/scanned_images.h"

#include <algorithm>

#include "scan/sector_digest.h"

namespace diskcat::scan {
namespace {

// Each byte's step depends on those before it, so the body digest must go in before the boot
// digest for lookup and insertion alike. Equal results are only a hint, which CopyOf checks by
// sectors.
std::uint64_t ListingAndBoot(const ImageResult& image, const std::string& body_digest) {
  std::uint64_t mix = 0x9e3779b97f4a7c15ull;
  for (const std::string* digest : {&body_digest, &image.boot_digest}) {
    for (const char c : *digest) mix = (mix ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
  }
  return mix;
}

// A member's digest came with its listing, as did that of any image read for an index; a file's
// is otherwise read when first asked for.
const std::optional<std::string>& SectorsOf(ImageResult& image) {
  if (!image.member && !image.sector_digest) image.sector_digest = SectorDigestOfFile(image.path);
  return image.sector_digest;
}

}  // namespace

void ScannedImages::Add(const ImageResult& image, const std::string& body_digest) {
  const std::size_t origin = NextOrigin();
  Image& added = images_.emplace_back();
  added.path = image.path;
  added.member = image.member;
  if (image.sector_digest && image.sector_digest->size() == added.digest.size()) {
    std::copy(image.sector_digest->begin(), image.sector_digest->end(), added.digest.begin());
    added.sectors = Image::Sectors::kKnown;
  } else if (image.member) {
    // A member's path is that of its archive, so reading it later would not give the member's
    // sectors. A plain file stays kUnknown until SameSectors needs it.
    added.sectors = Image::Sectors::kUnreadable;
  }
  // An earlier entry with the same mix stays, so a third copy is named with the first image, not
  // the second.
  by_listing_and_boot_.try_emplace(ListingAndBoot(image, body_digest), origin);
}

bool ScannedImages::SameSectors(std::size_t origin, ImageResult& image) {
  if (!IsImage(origin)) return false;
  Image& first = images_[origin - kFirstImage];
  // A failed read is remembered as kUnreadable, so the earlier image is not opened again for each
  // later comparison.
  if (first.sectors == Image::Sectors::kUnknown) {
    const std::optional<std::string> digest = SectorDigestOfFile(first.path);
    first.sectors = digest && digest->size() == first.digest.size() ? Image::Sectors::kKnown : Image::Sectors::kUnreadable;
    if (first.sectors == Image::Sectors::kKnown) std::copy(digest->begin(), digest->end(), first.digest.begin());
  }
  if (first.sectors != Image::Sectors::kKnown) return false;
  const std::optional<std::string>& sectors = SectorsOf(image);
  return sectors && std::equal(sectors->begin(), sectors->end(), first.digest.begin(), first.digest.end());
}

std::optional<std::size_t> ScannedImages::CopyOf(ImageResult& image, const std::string& body_digest) {
  const auto found = by_listing_and_boot_.find(ListingAndBoot(image, body_digest));
  if (found == by_listing_and_boot_.end() || !SameSectors(found->second, image)) return std::nullopt;
  return found->second;
}

namespace {

std::string PlaceOf(const ScannedImages& images, std::size_t origin) {
  const std::optional<std::string>& member = images.MemberOf(origin);
  return member ? images.PathOf(origin) + ": " + *member : images.PathOf(origin);
}

void MarkCopy(ImageResult& image, const ScannedImages& images, std::size_t origin) {
  image.copy_of = images.PathOf(origin);
  image.copy_of_member = images.MemberOf(origin);
}

}  // namespace

bool NameRepeats(ImageResult& image, const Settled& settled, ScannedImages& images, const CatalogueNames& names) {
  if (settled.found_in) {
    const std::size_t origin = *settled.found_in;
    // Origins 0 and 1 have no element in images_, and origin 2 is images_[0], so PlaceOf may be
    // called only past this check.
    if (!images.IsImage(origin)) {
      image.reason = "in " + (origin == kMasterOrigin ? names.master : names.run_file);
      return false;
    }
    const bool copy = images.SameSectors(origin, image);
    if (copy) MarkCopy(image, images, origin);
    image.reason = (copy ? "a copy of " : "the same listing as ") + PlaceOf(images, origin);
    return true;
  }
  if (settled.block.empty()) return false;
  // A copy under another name (unlabelled images named after their files) is catalogued, and
  // named.
  const std::optional<std::size_t> first = images.CopyOf(image, settled.body_digest);
  // Adding before the CopyOf lookup would let an image with a new mix find itself. The lookup may
  // also fill in the image's sector digest, which is then kept here.
  images.Add(image, settled.body_digest);
  if (!first) return false;
  MarkCopy(image, images, *first);
  image.reason += (image.reason.empty() ? "a copy of " : "; a copy of ") + PlaceOf(images, *first);
  return true;
}

}  // namespace diskcat::scan
