/*
 * Supplies a format entry whose probe accepts any input and that has no decoder.
 */
#include "drive/raw_image.h"

namespace diskcat::drive {
namespace {

bool AnyImage(std::span<const std::uint8_t>, std::uint64_t) { return true; }

}  // namespace

const ImageFormat kRawImage = {"raw", AnyImage, nullptr};

}  // namespace diskcat::drive
