#include "drive/image_decoder.h"

#include "drive/cfi_image.h"
#include "drive/drive_error.h"
#include "drive/gzip_image.h"
#include "drive/imagedisk_image.h"
#include "drive/libdsk_image.h"
#include "drive/teledisk_image.h"

namespace diskcat::drive {

std::optional<DecodedImage> DecodeImage(ImageKind kind, std::vector<std::uint8_t>& file) {
  // A gzip inside a gzip is taken apart once more; deeper nesting is no diskette image.
  for (int unpacked = 0; kind == ImageKind::kGzip; ++unpacked) {
    if (unpacked == 2) throw DriveError(DriveFault::kGeneralFailure);
    file = Gunzip(file, kMaxImageBytes);
    kind = KindOf(file, file.size());
  }
  switch (kind) {
    case ImageKind::kRaw: return std::nullopt;
    case ImageKind::kImageDisk: return DecodeImageDisk(std::move(file));
    case ImageKind::kCfi: return DecodeCfi(file);
    case ImageKind::kTeledisk: return DecodeTeledisk(std::move(file));
    // A flux capture is decoded where it is read, track by track; one inside gzip is not taken.
    case ImageKind::kScp:
    case ImageKind::kHfe:
    case ImageKind::kKryoFlux: throw DriveError(DriveFault::kGeneralFailure);
    default: break;
  }
  return DecodeWithLibdsk(kind, file);
}

}  // namespace diskcat::drive
