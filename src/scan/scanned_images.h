#pragma once
// The images of this scan whose blocks went into the run file, so that an image met again is
// named with the first one: as a copy when it holds the very same sectors, else as one with the
// same listing. Every block of the scan's index has an origin: one of the two catalogue files,
// or one of these images. An image's sectors are read again only when it may be a copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "scan/block_settling.h"
#include "scan/image_job.h"

namespace diskcat::scan {

inline constexpr std::size_t kMasterOrigin = 0;
inline constexpr std::size_t kRunFileOrigin = 1;

class ScannedImages {
 public:
  // The origin the next image added gets.
  std::size_t NextOrigin() const { return kFirstImage + images_.size(); }
  // Adds a listed image whose block went in, under NextOrigin().
  void Add(const ImageResult& image, const std::string& body_digest);

  bool IsImage(std::size_t origin) const { return origin >= kFirstImage && origin < NextOrigin(); }
  const std::string& PathOf(std::size_t origin) const { return images_[origin - kFirstImage].path; }
  const std::optional<std::string>& MemberOf(std::size_t origin) const { return images_[origin - kFirstImage].member; }

  // Whether the image of this scan with `origin` holds every sector of `image` as it is.
  bool SameSectors(std::size_t origin, ImageResult& image);
  // The first image of this scan with the listing and boot sector of `image`, when it holds the
  // very same sectors.
  std::optional<std::size_t> CopyOf(ImageResult& image, const std::string& body_digest);

 private:
  static constexpr std::size_t kFirstImage = 2;
  // What is kept of each image, a few dozen bytes beside its path: a scan may hold millions.
  struct Image {
    std::string path;
    std::optional<std::string> member;
    enum class Sectors : std::uint8_t { kUnknown, kKnown, kUnreadable } sectors = Sectors::kUnknown;
    std::array<char, 32> digest{};
  };

  std::vector<Image> images_;
  // The first image of each listing and boot sector, by a 64-bit mix of their digests: a pair
  // that only shares the mix is told apart by its sectors.
  std::unordered_map<std::uint64_t, std::size_t> by_listing_and_boot_;
};

// The names of the catalogue files, for the reason of an image found in one.
struct CatalogueNames {
  std::string master;
  std::string run_file;
};

// Words the reason of an image as SettleImage left it: where an image already catalogued was
// found, or which image of this scan it repeats; and adds an image whose block went in to
// `images`. Returns whether it repeats an image of this scan, to be named on standard error.
bool NameRepeats(ImageResult& image, const Settled& settled, ScannedImages& images, const CatalogueNames& names);

}  // namespace diskcat::scan
