#include "scan/image_job.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "catalogue/catalogue_block.h"
#include "drive/drive_error.h"
#include "drive/fat/boot_sector.h"
#include "drive/fat/root_directory.h"
#include "drive/medium.h"
#include "listing/listing_format.h"
#include "listing/tree_listing.h"
#include "scan/catalogue_index.h"
#include "scan/sector_digest.h"
#include "scan/unlabelled_name.h"

namespace diskcat::scan {
namespace {

class StringSink : public listing::ListingSink {
 public:
  void Add(std::string_view text) override { text_.append(text); }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

constexpr std::uint64_t kSectorBytes = 512;

// The sizes of the diskettes DOS reads, 160 KB to 2.88 MB (DMF's 1.68 MB and the 1.2 MB of
// 1024-byte sectors among them). A file of one of these sizes without a boot sector is a dump
// that failed, not some other file: only these sizes, so that a folder's photos and texts of
// other sizes stay files that are no images.
bool HasTheSizeOfADiskette(std::uint64_t size) {
  static constexpr std::uint64_t kKilobytes[] = {160, 180, 320, 360, 720, 1200, 1232, 1440, 1680, 1722, 2880};
  return std::find(std::begin(kKilobytes), std::end(kKilobytes), size / 1024) != std::end(kKilobytes) && size % 1024 == 0;
}

std::string RawListing(drive::Medium& medium, bool whole_tree) {
  StringSink sink;
  if (whole_tree) {
    listing::WriteTreeListing(medium, sink);
    return std::move(sink.text());
  }
  return listing::FormatListing(fat::ReadVolumeDirectory(medium));
}

// The listing as it reads once the diskette carries `name` as its label.
std::string Relabelled(const std::string& raw, const std::string& name) {
  const std::size_t start = raw.find("\r\n");
  const std::size_t end = start == std::string::npos ? start : raw.find("\r\n", start + 2);
  if (end == std::string::npos) return raw;
  return raw.substr(0, start + 2) + listing::VolumeLine(name) + raw.substr(end);
}

// None when some sector cannot be read: the image is listed all the same, and is then no copy.
std::optional<std::string> MemberSectorDigest(drive::Medium& medium) {
  try {
    return SectorDigest(medium);
  } catch (const drive::DriveError&) {
    return std::nullopt;
  }
}

std::string FileNameOf(const ImageResult& work) { return work.member ? *work.member : work.path; }

}  // namespace

ImageResult ListImage(ImageWork work, const ListingRules& rules) {
  ImageResult result;
  result.sequence = work.sequence;
  result.path = std::move(work.path);
  result.member = std::move(work.member);
  if (work.passed_over) {
    result.outcome = *work.passed_over;
    result.reason = std::move(work.reason);
    return result;
  }
  std::string raw;
  try {
    std::unique_ptr<drive::Medium> medium =
        result.member ? drive::OpenImageBytes(std::move(work.bytes)) : drive::OpenDrive(result.path);
    const std::vector<std::uint8_t> boot_sector = medium->Read(0, std::min(kSectorBytes, medium->Size()));
    if (!fat::LooksLikeBootSector(boot_sector)) {
      const bool failed_dump = HasTheSizeOfADiskette(medium->Size());
      result.outcome = failed_dump ? Outcome::kDamaged : Outcome::kNotAnImage;
      result.reason = failed_dump ? "the size of a diskette image, but no boot sector" : "no diskette image";
      return result;
    }
    raw = RawListing(*medium, rules.whole_tree);
    BodyDigest boot;
    boot.Add(std::string_view(reinterpret_cast<const char*>(boot_sector.data()), boot_sector.size()));
    result.boot_digest = boot.Value();
    if (result.member) result.sector_digest = MemberSectorDigest(*medium);
  } catch (const drive::DriveError& error) {
    result.reason = error.what();
    return result;
  }
  catalogue::CatalogueBlock block = catalogue::CatalogueBlockOf(raw);
  if (block.outcome == catalogue::CatalogueBlock::Outcome::kNoLabel) {
    if (rules.unlabelled == Unlabelled::kSkip) {
      result.outcome = Outcome::kSkipped;
      result.reason = "no label";
      return result;
    }
    block = catalogue::CatalogueBlockOf(Relabelled(raw, NameAfterFile(FileNameOf(result))));
  }
  const std::string name_line = block.name + "\r\n";
  if (block.outcome != catalogue::CatalogueBlock::Outcome::kBlock || block.name.size() < 2 || !block.lines.starts_with(name_line)) {
    result.reason = "the listing cannot be read";
    return result;
  }
  result.outcome = Outcome::kCatalogued;
  result.name = block.name.substr(1, block.name.size() - 2);
  result.body = block.lines.substr(name_line.size());
  return result;
}

}  // namespace diskcat::scan
