#include "scan/image_job.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "catalogue/catalogue_block.h"
#include "drive/flux/flux_formats.h"
#include "drive/drive_error.h"
#include "drive/fat/boot_sector.h"
#include "drive/fat/root_directory.h"
#include "drive/fat/volume_inventory.h"
#include "scan/image_container.h"
#include "scan/seen_damage.h"
#include "drive/medium.h"
#include "listing/listing_format.h"
#include "listing/tree_listing.h"
#include "scan/body_digest.h"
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

std::string RawListing(drive::Medium& medium, const ListingRules& rules) {
  StringSink sink;
  if (rules.whole_tree) {
    listing::WriteTreeListing(medium, sink, rules.shown);
    return std::move(sink.text());
  }
  return listing::FormatListing(fat::ReadVolumeDirectory(medium), rules.shown);
}

// The image as the index holds it, for an image that has not changed since.
ImageResult FromIndex(ImageResult result, const index::StoredImage& stored) {
  result.unchanged = true;
  if (!stored.listing) {
    result.outcome = Outcome::kNotAnImage;
    result.reason = stored.reason;
    return result;
  }
  result.outcome = Outcome::kCatalogued;
  result.name = stored.read_name.value_or("");
  result.body = stored.listing.value_or("");
  // A file's copy check would otherwise read it whole again; a member is told no copy without its
  // bytes, as before.
  if (!result.member && stored.sectors_sha256) result.sector_digest = SectorDigestOfHex(*stored.sectors_sha256);
  return result;
}

// What the index gets of a diskette: read whole, every file's bytes included. A read that fails
// part-way leaves the index without the diskette's rows, never with half of them.
std::shared_ptr<const index::DisketteRecord> RecordFor(drive::Medium& medium, const fat::VolumeInventory& inventory,
                                                        std::string container, unsigned type_helpers) {
  thread_local std::unique_ptr<index::FileTyper> typer = index::MakeConfinedMagic(type_helpers);
  thread_local index::TypeCache types;
  try {
    auto record = std::make_shared<index::DisketteRecord>(index::ReadDisketteRecord(medium, inventory, *typer, types));
    record->container = std::move(container);
    return record;
  } catch (const drive::DriveError&) {
    return nullptr;
  }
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

// With an index, the hash of the sectors its record holds serves the copy check too; a member
// left without a record is hashed for the check alone, as without an index.
std::optional<std::string> IndexedSectorDigest(const ImageResult& result, drive::Medium& medium) {
  if (result.record) return SectorDigestOfRecord(*result.record);
  if (result.member) return MemberSectorDigest(medium);
  return std::nullopt;
}

std::string FileNameOf(const ImageResult& work) { return work.member ? *work.member : work.path; }

}  // namespace

ImageResult ListImage(ImageWork work, const ListingRules& rules) {
  ImageResult result;
  result.sequence = work.sequence;
  result.path = std::move(work.path);
  result.member = std::move(work.member);
  result.file = std::move(work.file);
  if (work.unchanged != nullptr) return FromIndex(std::move(result), *work.unchanged);
  if (work.passed_over) {
    result.outcome = *work.passed_over;
    result.reason = std::move(work.reason);
    return result;
  }
  std::string raw;
  std::unique_ptr<drive::Medium> medium;
  std::string container;
  try {
    if (rules.stored != nullptr) {
      container = !work.streams.empty() ? std::string(drive::flux::kKryoFluxImage.name)
                  : result.member       ? ContainerOfBytes(work.bytes)
                                        : ContainerOfFile(result.path);
    }
    medium = !work.streams.empty() ? drive::flux::OpenKryoFluxMembers(std::move(work.streams))
             : result.member       ? drive::OpenImageBytes(std::move(work.bytes))
                                   : drive::OpenImageFile(std::move(work.fd), std::move(work.head), result.path);
    const std::vector<std::uint8_t> boot_sector = medium->Read(0, std::min(kSectorBytes, medium->Size()));
    if (!fat::LooksLikeBootSector(boot_sector)) {
      const bool failed_dump = HasTheSizeOfADiskette(medium->Size());
      result.outcome = failed_dump ? Outcome::kDamaged : Outcome::kNotAnImage;
      result.reason = failed_dump ? "the size of a diskette image, but no boot sector" : "no diskette image";
      return result;
    }
    raw = RawListing(*medium, rules);
    result.boot_digest = BodyDigestOf(std::string_view(reinterpret_cast<const char*>(boot_sector.data()), boot_sector.size()));
    // With an index the sectors are hashed once, for the index and the copy check alike.
    if (result.member && rules.stored == nullptr) result.sector_digest = MemberSectorDigest(*medium);
  } catch (const drive::DriveError& error) {
    result.reason = error.what();
    return result;
  }
  std::optional<std::string> listing_cut;
  try {
    const fat::VolumeInventory inventory = fat::TakeInventory(*medium);
    const SeenDamage seen = DamageOf(inventory, rules.whole_tree, rules.shown);
    result.damage = seen.named;
    listing_cut = seen.listing_cut;
    if (rules.stored != nullptr) result.record = RecordFor(*medium, inventory, std::move(container), rules.type_helpers);
  } catch (const drive::DriveError& error) {
    result.damage.push_back(std::string("the file system cannot be read whole: ") + error.what());
  }
  if (rules.stored != nullptr) result.sector_digest = IndexedSectorDigest(result, *medium);
  if (listing_cut) {
    result.reason = *listing_cut;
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
