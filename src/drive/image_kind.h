#pragma once
// What kind of image a file or a block of bytes holds, told by its content alone.

#include <cstdint>
#include <span>

namespace diskcat::drive {

enum class ImageKind {
  kRaw,  // the sectors as they are, or anything not recognised
  kGzip,
  kImageDisk,
  kTeledisk,  // with or without its advanced compression
  kCopyQm,
  kCfi,
  kCpcDsk,
  kExtendedCpcDsk,
  kScp,       // flux captures: SuperCard Pro,
  kHfe,       // HxC bitstream,
  kKryoFlux,  // and a KryoFlux stream file
};

// The bytes that KindOf needs to see from the start of an image.
inline constexpr std::size_t kKindProbeBytes = 64 * 1024;

// `head` is the start of the image (up to kKindProbeBytes of it), `total` its whole size.
ImageKind KindOf(std::span<const std::uint8_t> head, std::uint64_t total);

}  // namespace diskcat::drive
