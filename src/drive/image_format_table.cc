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

// What `format`'s probe is shown of `head`: a probe by magic bytes no more than their reach,
// so that it answers alike on the start first read and on all kFormatProbeBytes.
std::span<const std::uint8_t> ShownTo(const ImageFormat& format, std::span<const std::uint8_t> head) {
  return format.more_needed != nullptr ? head : head.first(std::min(head.size(), kFormatStartBytes));
}

}  // namespace

const ImageFormat& FormatOf(std::span<const std::uint8_t> head, std::uint64_t total) {
  head = head.first(std::min<std::uint64_t>(head.size(), total));
  for (const ImageFormat* format : kFormats) {
    if (format->probe(ShownTo(*format, head), total)) return *format;
  }
  return kRawImage;
}

std::size_t FormatStartNeeded(std::span<const std::uint8_t> head, std::uint64_t total) {
  const std::size_t whole = static_cast<std::size_t>(std::min<std::uint64_t>(total, kFormatProbeBytes));
  head = head.first(std::min(head.size(), whole));
  if (head.size() == whole) return 0;
  for (const ImageFormat* format : kFormats) {
    const std::size_t needed = format->more_needed != nullptr ? format->more_needed(head) : std::min(whole, kFormatStartBytes);
    if (needed > head.size()) return std::min(needed, whole);
    if (format->probe(ShownTo(*format, head), total)) return 0;
  }
  return 0;
}

}  // namespace diskcat::drive
