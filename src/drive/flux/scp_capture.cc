/*
 * Reads flux intervals from an SCP file on demand. OpenScp checks the header once and keeps the
 * track offsets, the tick length and the capped revolution count; ScpCapture then goes from offset
 * to track header to interval data for each revolution asked for. The header of the last track
 * asked for is held between calls, so reading a track's revolutions one after another fetches it
 * once.
 */
#include "drive/flux/scp_capture.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "drive/drive_error.h"
#include "drive/flux/byte_fields.h"

namespace diskcat::drive::flux {
namespace {

constexpr std::size_t kHeaderBytes = 0x10;
constexpr std::size_t kTableEntries = 168;
constexpr std::size_t kRevolutionEntryBytes = 12;
constexpr std::size_t kTrackHeaderBytes = 4;
constexpr unsigned kTickNs = 25;
constexpr std::uint64_t kCarry = 0x10000;


class ScpCapture : public FluxCapture {
 public:
  ScpCapture(std::unique_ptr<CaptureBytes> file, std::vector<std::uint32_t> offsets, unsigned revolutions,
             unsigned tick_ns, unsigned heads)
      : file_(std::move(file)), offsets_(std::move(offsets)), revolutions_(revolutions), tick_ns_(tick_ns), heads_(heads) {}

  // The highest track with an offset decides, so gaps below it still count: track 158 or 159 as
  // the last one gives 80 cylinders.
  unsigned Cylinders() const override {
    unsigned cylinders = 0;
    for (std::size_t track = 0; track < offsets_.size(); ++track) {
      if (offsets_[track] != 0) cylinders = static_cast<unsigned>(track / 2 + 1);
    }
    return std::min(cylinders, kMaxCylinders);
  }
  unsigned Heads() const override { return heads_; }

  bool ReadRevolution(unsigned cylinder, unsigned head, std::size_t revolution,
                      std::vector<std::uint32_t>& intervals) override {
    const std::size_t number = std::size_t{cylinder} * 2 + head;
    if (number != header_track_) ReadTrackHeader(number);
    const std::size_t entry = kTrackHeaderBytes + revolution * kRevolutionEntryBytes;
    // Revolution 1 has its entry at 4 + 12 = 16, so the header must hold 28 bytes. A revolution
    // past the header's end, or a track whose header was refused, returns here, before offsets_ is
    // indexed.
    if (header_.size() < entry + kRevolutionEntryBytes) return false;
    const std::uint64_t transitions = std::min<std::uint64_t>(Le32(header_, entry + 4), kMaxTrackTransitions);
    ReadIntervals(offsets_[number] + std::uint64_t{Le32(header_, entry + 8)}, transitions, intervals);
    return true;
  }

 private:
  // The track's header, or none when the table or the header is not the track's.
  void ReadTrackHeader(std::size_t number) {
    // Set before the checks, so that a track that fails them is remembered as empty and not read
    // again for its next revolution.
    header_track_ = number;
    header_.clear();
    if (number >= offsets_.size() || offsets_[number] == 0) return;
    header_ = file_->ReadAt(offsets_[number], kTrackHeaderBytes + revolutions_ * kRevolutionEntryBytes);
    if (header_.size() < kTrackHeaderBytes || std::memcmp(header_.data(), "TRK", 3) != 0 || header_[3] != number) header_.clear();
  }

  void ReadIntervals(std::uint64_t at, std::uint64_t count, std::vector<std::uint32_t>& intervals) {
    const std::vector<std::uint8_t> bytes = file_->ReadAt(at, count * 2);
    intervals.clear();
    intervals.reserve(bytes.size() / 2);
    std::uint64_t carried = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const unsigned ticks = (bytes[i] << 8) | bytes[i + 1];
      // A zero word makes no interval of its own but lengthens the next: the words 0, 0, 80 at 25
      // ns a tick give (131072 + 80) * 25 = 3278800 ns. Zeros with no word after them are dropped.
      if (ticks == 0) {
        carried += kCarry;
        continue;
      }
      const std::uint64_t ns = (carried + ticks) * tick_ns_;
      intervals.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(ns, UINT32_MAX)));
      carried = 0;
    }
  }

  std::unique_ptr<CaptureBytes> file_;
  std::vector<std::uint32_t> offsets_;
  unsigned revolutions_;
  unsigned tick_ns_;
  unsigned heads_;
  std::size_t header_track_ = SIZE_MAX;
  std::vector<std::uint8_t> header_;
};

}  // namespace

bool LooksLikeScp(std::span<const std::uint8_t> head) {
  return head.size() >= kHeaderBytes && std::memcmp(head.data(), "SCP", 3) == 0;
}

std::unique_ptr<FluxCapture> OpenScp(std::unique_ptr<CaptureBytes> file) {
  const std::vector<std::uint8_t> header = file->ReadAt(0, kHeaderBytes + kTableEntries * 4);
  if (!LooksLikeScp(header) || header.size() < kHeaderBytes + 4) FailGenerally();
  const unsigned revolutions = std::min<unsigned>(header[5], kMaxRevolutions);
  // 0 and 16 are the only cell widths: 16-bit intervals.
  const unsigned width = header[9];
  if (revolutions == 0 || (width != 0 && width != 16)) FailGenerally();
  // The header byte counts steps above the base tick: 0 gives 25 ns, 1 gives 50 ns.
  const unsigned tick_ns = kTickNs * (header[11] + 1u);
  // Heads: 0 both, 1 the lower only, 2 the upper only (its tracks are still odd-numbered).
  const unsigned heads = header[10] == 1 ? 1 : 2;
  // Only entries read whole are counted, so a table cut short gives fewer tracks instead of a
  // failure, as long as one of them has an offset.
  const std::size_t entries = std::min<std::size_t>((header.size() - kHeaderBytes) / 4, std::size_t{kMaxCylinders} * 2);
  std::vector<std::uint32_t> offsets(entries);
  for (std::size_t track = 0; track < entries; ++track) offsets[track] = Le32(header, kHeaderBytes + track * 4);
  if (std::all_of(offsets.begin(), offsets.end(), [](std::uint32_t offset) { return offset == 0; })) FailGenerally();
  return std::make_unique<ScpCapture>(std::move(file), std::move(offsets), revolutions, tick_ns, heads);
}

}  // namespace diskcat::drive::flux
