// libFuzzer target: the FAT reader and the listings it gives, of the root and of the whole tree, on
// any bytes (a boot sector without a parameter block sends it to the media byte), the label
// writer, and the image decoders that run in this process: gzip, ImageDisk, CFI and Teledisk
// (normal and advanced), each listed once decoded. A drive error is the expected answer to most
// inputs; a crash, a sanitizer report or a hang is a fault.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drive/decoded_image.h"
#include "drive/drive_error.h"
#include "drive/gzip_image.h"
#include "drive/image_format_table.h"
#include "drive/copyqm_image.h"
#include "drive/cpc_dsk_image.h"
#include "drive/medium.h"
#include "drive/fat/label_writer.h"
#include "drive/fat/root_directory.h"
#include "listing/listing_format.h"
#include "listing/listing_sink.h"
#include "listing/tree_listing.h"

namespace {

// The input as the start of a larger, otherwise zeroed medium, so that a few kilobytes can stand
// for a FAT16 or FAT32 volume of many megabytes.
class ZeroPaddedMedium : public diskcat::drive::Medium {
 public:
  ZeroPaddedMedium(const std::uint8_t* data, std::size_t size, std::uint64_t claimed)
      : data_(data), size_(size), claimed_(claimed) {}
  std::uint64_t Size() const override { return claimed_; }

 protected:
  void ReadChecked(std::uint64_t offset, std::vector<std::uint8_t>& out) override {
    std::fill(out.begin(), out.end(), 0);
    if (offset >= size_) return;
    std::memcpy(out.data(), data_ + offset, std::min<std::uint64_t>(out.size(), size_ - offset));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint64_t claimed_;
};

void ListVolume(diskcat::drive::Medium& medium) {
  try {
    const std::string listing = diskcat::listing::FormatListing(diskcat::fat::ReadVolumeDirectory(medium));
    if (listing.empty()) __builtin_trap();  // a listing always has its heading
  } catch (const diskcat::drive::DriveError&) {
  }
}

// Counts what the listing hands over; a tree listing of a few kilobytes can be long.
class CountingSink : public diskcat::listing::ListingSink {
 public:
  void Add(std::string_view text) override { bytes_ += text.size(); }

 private:
  std::uint64_t bytes_ = 0;
};

void ListTree(diskcat::drive::Medium& medium) {
  CountingSink out;
  try {
    diskcat::listing::WriteTreeListing(medium, out);
  } catch (const diskcat::drive::DriveError&) {
  }
}

// Labels the volume and then removes the label; what was written must still read without fault.
void LabelVolume(diskcat::drive::Medium& medium) {
  for (const char* label : {"FUZZ LABEL", ""}) {
    try {
      diskcat::fat::WriteVolumeLabel(medium, label, {});
    } catch (const diskcat::drive::DriveError&) {
    } catch (const diskcat::fat::RootDirectoryFull&) {
    }
    ListVolume(medium);
  }
}

constexpr std::uint64_t kPaddedSize = 48ull << 20;

}  // namespace

// Inflated streams are kept small here: the cap itself is the gzip decoder's own test.
constexpr std::uint64_t kFuzzGunzipCap = 4ull << 20;

// libdsk's formats are decoded in a confined child, never in this process.
bool DecodedByLibdsk(const diskcat::drive::ImageFormat& format) {
  using namespace diskcat::drive;
  return &format == &kCopyQmImage || &format == &kCpcDskImage || &format == &kExtendedCpcDskImage;
}

void ListDecoded(std::vector<std::uint8_t> bytes, int depth) {
  using namespace diskcat::drive;
  try {
    const ImageFormat& format = FormatOf(bytes, bytes.size());
    if (&format == &kGzipImage) {
      if (depth < 2) ListDecoded(Gunzip(bytes, kFuzzGunzipCap), depth + 1);
      return;
    }
    if (DecodedByLibdsk(format)) return;
    if (format.decode == nullptr) {
      if (depth > 0) {
        MemoryMedium medium(std::move(bytes));
        ListVolume(medium);
        ListTree(medium);
      }
      return;
    }
    DecodedMedium medium(std::get<DecodedImage>(format.decode(std::move(bytes))));
    ListVolume(medium);
    ListTree(medium);
  } catch (const diskcat::drive::DriveError&) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ListDecoded(std::vector<std::uint8_t>(data, data + size), 0);
  diskcat::drive::MemoryMedium exact(std::vector<std::uint8_t>(data, data + size));
  ListVolume(exact);
  ListTree(exact);
  ZeroPaddedMedium padded(data, size, std::max<std::uint64_t>(kPaddedSize, size));
  ListVolume(padded);
  ListTree(padded);
  LabelVolume(exact);
  return 0;
}
