#include "drive/image_kind.h"

#include <algorithm>
#include <cstring>

#include "drive/flux/open_flux.h"

namespace diskcat::drive {
namespace {

bool StartsWith(std::span<const std::uint8_t> head, const char* magic, std::size_t length) {
  return head.size() >= length && std::memcmp(head.data(), magic, length) == 0;
}

unsigned U16At(std::span<const std::uint8_t> bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

// A FAT boot sector starts with a jump and ends with 55 AA: never taken for anything else.
bool LooksLikeBootSector(std::span<const std::uint8_t> head) {
  return head.size() >= 512 && (head[0] == 0xEB || head[0] == 0xE9) && head[510] == 0x55 && head[511] == 0xAA;
}

// The bytes one run-length coded track of a CFI file stands for, or 0 when [at, end) is not one.
// A block is a 16-bit count, then that many bytes as they are, or with the top bit set, one byte
// repeated (count & 7FFFh) times.
std::uint64_t CfiTrackBytes(std::span<const std::uint8_t> head, std::size_t at, std::size_t end) {
  std::uint64_t bytes = 0;
  while (at < end) {
    if (end - at < 2) return 0;
    const unsigned count = U16At(head, at);
    at += 2;
    const std::size_t stored = (count & 0x8000) != 0 ? 1 : count;
    if ((count & 0x7FFF) == 0 || end - at < stored) return 0;
    bytes += count & 0x7FFF;
    at += stored;
  }
  return bytes;
}

// CFI has no magic: a file is taken for one when every track seen is a whole number of sectors,
// all the same size, and the tracks end where the file does (or run past what was seen).
bool LooksLikeCfi(std::span<const std::uint8_t> head, std::uint64_t total) {
  std::size_t at = 0;
  std::uint64_t track_bytes = 0;
  while (at < total) {
    if (head.size() - at < 2) break;
    const std::size_t length = U16At(head, at);
    at += 2;
    if (length == 0 || total - at < length) return false;
    if (head.size() - at < length) break;
    const std::uint64_t bytes = CfiTrackBytes(head, at, at + length);
    if (bytes == 0 || bytes % 512 != 0 || (track_bytes != 0 && bytes != track_bytes)) return false;
    track_bytes = bytes;
    at += length;
  }
  return track_bytes != 0;
}

}  // namespace

ImageKind KindOf(std::span<const std::uint8_t> head, std::uint64_t total) {
  head = head.first(std::min<std::uint64_t>(head.size(), total));
  if (StartsWith(head, "\x1F\x8B", 2)) return ImageKind::kGzip;
  if (StartsWith(head, "IMD ", 4)) return ImageKind::kImageDisk;
  if (StartsWith(head, "TD\0", 3) || StartsWith(head, "td\0", 3)) return ImageKind::kTeledisk;
  if (StartsWith(head, "CQ\x14", 3)) return ImageKind::kCopyQm;
  if (StartsWith(head, "MV - CPC", 8)) return ImageKind::kCpcDsk;
  if (StartsWith(head, "EXTENDED CPC DSK", 16)) return ImageKind::kExtendedCpcDsk;
  if (const ImageKind flux = flux::FluxKindOf(head); flux != ImageKind::kRaw) return flux;
  if (LooksLikeBootSector(head)) return ImageKind::kRaw;
  if (LooksLikeCfi(head, total)) return ImageKind::kCfi;
  return ImageKind::kRaw;
}

}  // namespace diskcat::drive
