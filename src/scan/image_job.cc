#include "scan/image_job.h"

#include <memory>

#include "catalogue/catalogue_block.h"
#include "drive/flux/flux_formats.h"
#include "drive/drive_error.h"
#include "drive/fat/boot_sector.h"
#include "drive/fat/root_directory.h"
#include "drive/medium.h"
#include "listing/listing_format.h"
#include "listing/tree_listing.h"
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
        !work.streams.empty() ? drive::flux::OpenKryoFluxMembers(std::move(work.streams))
        : result.member       ? drive::OpenImageBytes(std::move(work.bytes))
                              : drive::OpenDrive(result.path);
    if (!fat::LooksLikeBootSector(medium->Read(0, std::min(kSectorBytes, medium->Size())))) {
      result.outcome = Outcome::kNotAnImage;
      result.reason = "no diskette image";
      return result;
    }
    raw = RawListing(*medium, rules.whole_tree);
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
