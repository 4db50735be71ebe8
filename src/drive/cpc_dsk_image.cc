#include "drive/cpc_dsk_image.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "drive/byte_reader.h"
#include "drive/libdsk_image.h"

namespace diskcat::drive {
namespace {

constexpr std::size_t kBlockBytes = 256;  // the header, a Track-Info block, the unit of sizes
constexpr std::size_t kTracksAt = 0x30, kSidesAt = 0x31, kTrackBytesAt = 0x32, kTrackSizesAt = 0x34;
constexpr std::size_t kSizeCodeAt = 0x14, kSectorCountAt = 0x15, kSectorInfoAt = 0x18, kSectorInfoBytes = 8;
constexpr std::string_view kTrackMagic = "Track-Info\r\n";

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

bool IsCpcDsk(std::span<const std::uint8_t> head, std::uint64_t) { return StartsWith(head, "MV - CPC"); }
bool IsExtendedCpcDsk(std::span<const std::uint8_t> head, std::uint64_t) { return StartsWith(head, "EXTENDED CPC DSK"); }

// The part of a track the file holds, made a track libdsk reads: its Track-Info lists only the
// sectors whose data is whole, or, when the block itself is cut, no sector at all.
std::vector<std::uint8_t> MendTrack(std::span<const std::uint8_t> held, std::size_t number, unsigned sides, bool extended) {
  std::vector<std::uint8_t> track(held.begin(), held.end());
  std::size_t end = kBlockBytes;
  unsigned whole = 0;
  if (track.size() >= kBlockBytes && StartsWith(track, kTrackMagic)) {
    const unsigned count = std::min<unsigned>(track[kSectorCountAt], (kBlockBytes - kSectorInfoAt) / kSectorInfoBytes);
    for (; whole < count; ++whole) {
      const std::size_t info = kSectorInfoAt + whole * kSectorInfoBytes;
      const std::size_t bytes = extended ? U16At(track, info + 6) : std::size_t{128} << std::min<unsigned>(track[kSizeCodeAt], 6);
      if (track.size() - end < bytes) break;
      end += bytes;
    }
  } else {
    track.assign(kBlockBytes, 0);
    std::copy(kTrackMagic.begin(), kTrackMagic.end(), track.begin());
    track[0x10] = static_cast<std::uint8_t>(number / sides);
    track[0x11] = static_cast<std::uint8_t>(number % sides);
  }
  track[kSectorCountAt] = static_cast<std::uint8_t>(whole);
  track.resize(end);
  return track;
}

// libdsk refuses a file that ends before the tracks its header lists, so a cut file is made
// whole before libdsk sees it: each track the cut reaches becomes what MendTrack makes of it,
// the fixed-size form padded to its size, the extended form given its new size. Empty when the
// file is not cut, or its header cannot say where its tracks lie.
std::optional<std::vector<std::uint8_t>> MendCut(std::span<const std::uint8_t> file, bool extended) {
  if (file.size() < kBlockBytes) return std::nullopt;
  const unsigned sides = file[kSidesAt];
  const std::size_t tracks = std::size_t{file[kTracksAt]} * sides;
  if (sides == 0 || sides > 2 || (extended && kTrackSizesAt + tracks > kBlockBytes)) return std::nullopt;
  std::vector<std::uint8_t> mended(file.begin(), file.begin() + kBlockBytes);
  ByteReader in(file, kBlockBytes);
  bool cut = false;
  for (std::size_t n = 0; n < tracks; ++n) {
    const std::size_t size = extended ? std::size_t{file[kTrackSizesAt + n]} * kBlockBytes : U16At(file, kTrackBytesAt);
    if (size == 0) continue;  // an unformatted track: nothing stored
    if (const auto track = in.Take(size)) {
      mended.insert(mended.end(), track->begin(), track->end());
      continue;
    }
    cut = true;
    std::vector<std::uint8_t> track = MendTrack(in.TakeRest(), n, sides, extended);
    if (extended) {
      track.resize((track.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
      mended[kTrackSizesAt + n] = static_cast<std::uint8_t>(track.size() / kBlockBytes);
    } else {
      track.resize(size);
    }
    mended.insert(mended.end(), track.begin(), track.end());
  }
  if (!cut || mended.size() > kMaxImageBytes) return std::nullopt;
  return mended;
}

template <bool kExtended>
DecodedContent DecodeCpcDsk(std::vector<std::uint8_t> file) {
  const char* type = kExtended ? "edsk" : "dsk";
  if (std::optional<std::vector<std::uint8_t>> mended = MendCut(file, kExtended)) return DecodeWithLibdsk(type, *mended);
  return DecodeWithLibdsk(type, file);
}

}  // namespace

const ImageFormat kCpcDskImage = {"CPC DSK", IsCpcDsk, DecodeCpcDsk<false>};
const ImageFormat kExtendedCpcDskImage = {"extended CPC DSK", IsExtendedCpcDsk, DecodeCpcDsk<true>};

}  // namespace diskcat::drive
