#pragma once
// One diskette image format as the format table holds it: its name, the probe that tells it from
// an image's first bytes, and the decode that turns a whole image of it into sectors. Each format
// defines its entry in the file of its decoder, so that the probe and the decode are read side by
// side; image_format_table.cc lists the entries.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "drive/decoded_image.h"
#include "drive/medium.h"
#include "posix/unique_fd.h"

namespace diskcat::drive {

// The bytes a probe is shown from the start of an image (all of it when it is shorter).
inline constexpr std::size_t kFormatProbeBytes = 64 * 1024;
// The bytes a probe by magic bytes looks at, at most: an image is first read this far, and
// further only for a probe that asks (more_needed), so that a diskette's listing reads little
// more than the sectors it lists.
inline constexpr std::size_t kFormatStartBytes = 4096;

// What a decode makes of a whole image: its sectors, or, for a format that wraps another one
// (gzip), the bytes of the image inside, whose format is told again.
using DecodedContent = std::variant<DecodedImage, std::vector<std::uint8_t>>;

struct ImageFormat {
  std::string_view name;
  // Whether an image that starts with `head` and is `total` bytes long is of this format.
  bool (*probe)(std::span<const std::uint8_t> head, std::uint64_t total);
  // Decodes a whole image of this format; throws DriveError(kGeneralFailure) when it cannot. Null
  // for raw images, whose bytes are the sectors as they are (and which alone can be written).
  DecodedContent (*decode)(std::vector<std::uint8_t> file);
  // For a format read where it lies instead of whole (flux captures, decoded track by track as
  // their sectors are read): the read-only medium over the open file `fd` (named `path`, `size`
  // bytes long), or over the image's bytes in memory. Null for the others; `decode` then serves a
  // format inside another (a flux capture inside gzip).
  std::unique_ptr<Medium> (*open_file)(posix::UniqueFd fd, std::uint64_t size, const std::string& path) = nullptr;
  std::unique_ptr<Medium> (*open_bytes)(std::vector<std::uint8_t> bytes) = nullptr;
  // For a probe that may look past kFormatStartBytes (CFI's walk over tracks): 0 when its answer
  // on `head`, the image's start shown so far, stands whatever follows; else how many first
  // bytes it must be shown to tell. Null for a probe that looks at kFormatStartBytes at most,
  // which is shown no more than those.
  std::size_t (*more_needed)(std::span<const std::uint8_t> head) = nullptr;
};

}  // namespace diskcat::drive
