#include "drive/image_format_table.h"

#include <algorithm>
#include <array>

#include "drive/cfi_image.h"
#include "drive/copyqm_image.h"
#include "drive/cpc_dsk_image.h"
#include "drive/flux/flux_formats.h"
#include "drive/gzip_image.h"
#include "drive/imagedisk_image.h"
#include "drive/raw_image.h"
#include "drive/teledisk_image.h"

namespace diskcat::drive {
namespace {

// A format is added as a file of its own that defines its ImageFormat beside its decoder (declared
// in its header, included above), and one line here. Formats told by magic bytes come first; CFI,
// which has none, is taken only for what none of them took, and raw for anything left.
constexpr std::array kFormats = {
    &kGzipImage,
    &kImageDiskImage,
    &kTelediskImage,
    &kCopyQmImage,
    &kCpcDskImage,
    &kExtendedCpcDskImage,
    &flux::kScpImage,
    &flux::kHfeImage,
    &flux::kKryoFluxImage,
    &kCfiImage,
    &kRawImage,
};

}  // namespace

const ImageFormat& FormatOf(std::span<const std::uint8_t> head, std::uint64_t total) {
  head = head.first(std::min<std::uint64_t>(head.size(), total));
  for (const ImageFormat* format : kFormats) {
    if (format->probe(head, total)) return *format;
  }
  return kRawImage;
}

}  // namespace diskcat::drive
