#include "drive/image_decoder.h"

#include "drive/drive_error.h"
#include "drive/image_format_table.h"

namespace diskcat::drive {

std::optional<DecodedImage> DecodeImage(const ImageFormat& format, std::vector<std::uint8_t>& file) {
  // A gzip inside a gzip is taken apart once more; deeper nesting is no diskette image.
  const ImageFormat* current = &format;
  for (int unwrapped = 0; current->decode != nullptr;) {
    DecodedContent content = current->decode(std::move(file));
    if (DecodedImage* image = std::get_if<DecodedImage>(&content)) return std::move(*image);
    if (++unwrapped > 2) throw DriveError(DriveFault::kGeneralFailure);
    file = std::get<std::vector<std::uint8_t>>(std::move(content));
    current = &FormatOf(file, file.size());
  }
  return std::nullopt;
}

}  // namespace diskcat::drive
