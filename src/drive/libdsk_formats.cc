/*
 * Ties three magic strings to libdsk drivers: each format's probe compares the image's first
 * bytes, and its decoder hands the whole file to DecodeWithLibdsk under the driver's name.
 */
#include "drive/libdsk_formats.h"

#include <cstring>
#include <string_view>

#include "drive/libdsk_image.h"

namespace diskcat::drive {
namespace {

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

// Each format is its magic and the libdsk driver that reads it.
template <const char* kMagic, const char* kType>
struct LibdskFormat {
  // The magic is measured up to its first zero byte, so one with a zero inside would match on too
  // little.
  static bool Probe(std::span<const std::uint8_t> head, std::uint64_t) { return StartsWith(head, kMagic); }
  static DecodedContent Decode(std::vector<std::uint8_t> file) { return DecodeWithLibdsk(kType, file); }
};

// Named arrays because a template argument may not point to a string literal.
constexpr char kCopyQmMagic[] = "CQ\x14", kCopyQmType[] = "copyqm";
constexpr char kCpcDskMagic[] = "MV - CPC", kCpcDskType[] = "dsk";
constexpr char kExtendedMagic[] = "EXTENDED CPC DSK", kExtendedType[] = "edsk";

using CopyQm = LibdskFormat<kCopyQmMagic, kCopyQmType>;
using CpcDsk = LibdskFormat<kCpcDskMagic, kCpcDskType>;
using ExtendedCpcDsk = LibdskFormat<kExtendedMagic, kExtendedType>;

}  // namespace

const ImageFormat kCopyQmImage = {"CopyQM", CopyQm::Probe, CopyQm::Decode};
const ImageFormat kCpcDskImage = {"CPC DSK", CpcDsk::Probe, CpcDsk::Decode};
const ImageFormat kExtendedCpcDskImage = {"extended CPC DSK", ExtendedCpcDsk::Probe, ExtendedCpcDsk::Decode};

}  // namespace diskcat::drive
