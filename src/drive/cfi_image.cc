#include "drive/cfi_image.h"

#include <optional>
#include <span>

#include "drive/byte_reader.h"
#include "drive/drive_error.h"

namespace diskcat::drive {
namespace {

constexpr std::uint64_t kSectorBytes = 512;

// The bytes one track's blocks stand for, appended to `raw` when there is one; empty when the
// blocks are not sound. `blocks` is what the file holds of the track: all of it when `whole`,
// else the part before the file's end, whose last block may be cut.
std::optional<std::uint64_t> WalkBlocks(std::span<const std::uint8_t> blocks, bool whole, std::vector<std::uint8_t>* raw) {
  ByteReader in(blocks);
  std::uint64_t bytes = 0;
  while (!in.AtEnd()) {
    const std::optional<unsigned> count = in.TakeU16();
    if (!count) return whole ? std::nullopt : std::optional(bytes);
    const std::size_t length = *count & 0x7FFF;
    const bool run = (*count & 0x8000) != 0;
    if (length == 0) return std::nullopt;
    std::optional<std::span<const std::uint8_t>> stored = in.Take(run ? 1 : length);
    if (!stored && whole) return std::nullopt;
    if (!stored && run) return bytes;
    if (!stored) stored = in.TakeRest();  // a literal block cut short keeps what it holds
    const std::size_t produced = run ? length : stored->size();
    if (raw != nullptr) {
      if (raw->size() + produced > kMaxImageBytes) return std::nullopt;
      if (run) {
        raw->insert(raw->end(), produced, (*stored)[0]);
      } else {
        raw->insert(raw->end(), stored->begin(), stored->end());
      }
    }
    bytes += produced;
  }
  return bytes;
}

// What a walk over the tracks found: whether they are sound, and what each whole one stands for
// (0 when none was whole).
struct Walk {
  bool sound = false;
  std::uint64_t track_bytes = 0;
};

// Walks the tracks of `file` (a whole file, or the start a probe is shown), appending what they stand
// for to `raw` when there is one. The walk ends at the end of `file`: where the file is cut, or
// past what a probe was shown of it. The part of the last track before that end may stand for no
// more than a whole track. When the walk found the tracks sound only because `file` ended where
// it did, `more` (when there is one) gets how many first bytes would tell more: a walk over a
// longer start could still find them unsound. A walk that found them unsound has its answer
// whatever follows: the blocks before the end read alike, and a cut block only ever counts less.
Walk WalkTracks(std::span<const std::uint8_t> file, std::vector<std::uint8_t>* raw, std::size_t* more = nullptr) {
  ByteReader in(file);
  Walk walk;
  std::uint64_t track_bytes = 0;
  const auto need = [&](std::size_t bytes) {
    if (more != nullptr) *more = bytes;
  };
  while (!in.AtEnd()) {
    const std::size_t start = in.position();
    const std::optional<unsigned> length = in.TakeU16();
    if (!length) {
      need(start + 2);
      break;
    }
    if (*length == 0) return walk;
    const std::optional<std::span<const std::uint8_t>> track = in.Take(*length);
    const std::optional<std::uint64_t> bytes = WalkBlocks(track ? *track : in.TakeRest(), track.has_value(), raw);
    if (!bytes) return walk;
    if (!track) {
      if (*bytes > track_bytes && track_bytes != 0) return walk;
      need(start + 2 + *length + 2);  // the whole track, and the length of the one after it
      break;
    }
    if (*bytes == 0 || *bytes % kSectorBytes != 0 || (track_bytes != 0 && *bytes != track_bytes)) return walk;
    track_bytes = *bytes;
  }
  if (in.AtEnd() && (more == nullptr || *more == 0)) need(file.size() + 2);
  walk.sound = true;
  walk.track_bytes = track_bytes;
  return walk;
}

bool IsCfi(std::span<const std::uint8_t> head, std::uint64_t) {
  const Walk walk = WalkTracks(head, nullptr);
  return walk.sound && walk.track_bytes != 0;
}

std::size_t CfiMoreNeeded(std::span<const std::uint8_t> head) {
  std::size_t more = 0;
  (void)WalkTracks(head, nullptr, &more);
  return more;
}

DecodedContent DecodeCfiEntry(std::vector<std::uint8_t> file) { return DecodeCfi(file); }

}  // namespace

const ImageFormat kCfiImage = {"CFI", IsCfi, DecodeCfiEntry, nullptr, nullptr, CfiMoreNeeded};

DecodedImage DecodeCfi(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> raw;
  const Walk walk = WalkTracks(file, &raw);
  if (!walk.sound || walk.track_bytes == 0) throw DriveError(DriveFault::kGeneralFailure);
  return DecodedImage::FromRaw(std::move(raw), kSectorBytes);
}

}  // namespace diskcat::drive
