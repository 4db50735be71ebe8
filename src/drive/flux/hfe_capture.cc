#include "drive/flux/hfe_capture.h"

#include <algorithm>
#include <cstring>

#include "drive/drive_error.h"
#include "drive/flux/byte_fields.h"

namespace diskcat::drive::flux {
namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kSideBytes = 256;
constexpr std::uint8_t kNop = 0xF0, kSetIndex = 0xF1, kSetBitRate = 0xF2, kSkipBits = 0xF3, kRandom = 0xF4;
// Half a diskette's worth of cells per side is far beyond any track (a 1.44 MB track has some
// 200,000 cells, 25 KB).
constexpr std::size_t kMaxTrackBytes = 256 * 1024;


struct TrackEntry {
  std::uint64_t offset = 0;
  std::size_t length = 0;
};

// Turns cells into intervals: the time from one transition to the next.
class IntervalWriter {
 public:
  explicit IntervalWriter(double cell_ns) : cell_ns_(cell_ns) {}
  void Cell(bool transition) {
    ++since_;
    if (!transition) return;
    intervals_.push_back(static_cast<std::uint32_t>(since_ * cell_ns_ + 0.5));
    since_ = 0;
  }
  void Byte(std::uint8_t byte, unsigned first_bit = 0) {
    for (unsigned bit = first_bit; bit < 8; ++bit) Cell((byte >> bit) & 1);
  }
  std::vector<std::uint32_t>& intervals() { return intervals_; }

 private:
  double cell_ns_;
  std::uint64_t since_ = 0;
  std::vector<std::uint32_t> intervals_;
};

class HfeCapture : public FluxCapture {
 public:
  HfeCapture(std::unique_ptr<CaptureBytes> file, std::vector<TrackEntry> tracks, unsigned heads, double cell_ns, bool v3)
      : file_(std::move(file)), tracks_(std::move(tracks)), heads_(heads), cell_ns_(cell_ns), v3_(v3) {}
  unsigned Cylinders() const override { return static_cast<unsigned>(tracks_.size()); }
  unsigned Heads() const override { return heads_; }
  bool ReadRevolution(unsigned cylinder, unsigned head, std::size_t revolution,
                      std::vector<std::uint32_t>& intervals) override {
    return held_.Revolution(cylinder, head, revolution, intervals, [&] { return WholeTrack(cylinder, head); });
  }

 private:
  FluxTrack WholeTrack(unsigned cylinder, unsigned head) {
    FluxTrack track;
    if (cylinder >= tracks_.size() || head >= heads_) return track;
    const TrackEntry& entry = tracks_[cylinder];
    const std::size_t side_length = entry.length / 2;
    const std::size_t blocks = (side_length + kSideBytes - 1) / kSideBytes;
    const std::vector<std::uint8_t> side = SideBytes(file_->ReadAt(entry.offset, blocks * kBlock), side_length, head);
    IntervalWriter writer(cell_ns_);
    for (int pass = 0; pass < 2; ++pass) WriteCells(side, writer);
    // Both passes as one revolution each: the second ends where the first did.
    std::vector<std::uint32_t>& intervals = writer.intervals();
    const std::size_t half = intervals.size() / 2;
    track.AddRevolution(std::vector<std::uint32_t>(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(half)));
    track.AddRevolution(std::vector<std::uint32_t>(intervals.begin() + static_cast<std::ptrdiff_t>(half), intervals.end()));
    return track;
  }

  // Each side holds half the track's length, in 256-byte pieces that alternate with the other
  // side's within 512-byte blocks.
  static std::vector<std::uint8_t> SideBytes(const std::vector<std::uint8_t>& blocks, std::size_t length, unsigned head) {
    std::vector<std::uint8_t> side;
    side.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t at = i / kSideBytes * kBlock + head * kSideBytes + i % kSideBytes;
      if (at >= blocks.size()) break;  // the file is cut
      side.push_back(blocks[at]);
    }
    return side;
  }

  void WriteCells(const std::vector<std::uint8_t>& side, IntervalWriter& writer) const {
    std::uint32_t weak = 0x2545F491;
    for (std::size_t i = 0; i < side.size(); ++i) {
      const std::uint8_t byte = side[i];
      if (!v3_ || byte < kNop || byte > kRandom) {
        writer.Byte(byte);
      } else if (byte == kNop || byte == kSetIndex) {
        continue;  // no cells
      } else if (byte == kSetBitRate) {
        ++i;  // the rate changes the cells' timing only; their count is what the decoder needs
      } else if (byte == kSkipBits) {
        if (i + 2 >= side.size()) return;
        const unsigned skipped = side[i + 1];
        if (skipped < 8) writer.Byte(side[i + 2], skipped);
        i += 2;
      } else if (byte == kRandom) {
        // A weak byte reads differently each time: cells that no field's CRC will pass.
        weak = weak * 1103515245 + 12345;
        writer.Byte(static_cast<std::uint8_t>(weak >> 16));
      }
    }
  }

  HeldTrack held_;
  std::unique_ptr<CaptureBytes> file_;
  std::vector<TrackEntry> tracks_;
  unsigned heads_;
  double cell_ns_;
  bool v3_;
};

}  // namespace

bool LooksLikeHfe(std::span<const std::uint8_t> head) {
  return head.size() >= 8 && (std::memcmp(head.data(), "HXCPICFE", 8) == 0 || std::memcmp(head.data(), "HXCHFEV3", 8) == 0);
}

std::unique_ptr<FluxCapture> OpenHfe(std::unique_ptr<CaptureBytes> file) {
  const std::vector<std::uint8_t> header = file->ReadAt(0, kBlock);
  if (header.size() < 26 || !LooksLikeHfe(header)) FailGenerally();
  const bool v3 = std::memcmp(header.data(), "HXCHFEV3", 8) == 0;
  const unsigned cylinders = std::min<unsigned>(header[9], kMaxCylinders);
  const unsigned heads = header[10];
  const unsigned rate_kbit = Le16(header, 12);
  if (cylinders == 0 || heads < 1 || heads > 2 || rate_kbit < 50 || rate_kbit > 1000) FailGenerally();
  // The bit rate counts data bits; a cell is half a data bit.
  const double cell_ns = 500000.0 / rate_kbit;
  const std::uint64_t table_at = std::uint64_t{Le16(header, 18)} * kBlock;
  const std::vector<std::uint8_t> table = file->ReadAt(table_at, cylinders * 4u);
  if (table.size() < cylinders * 4u) FailGenerally();
  std::vector<TrackEntry> tracks(cylinders);
  for (unsigned c = 0; c < cylinders; ++c) {
    tracks[c].offset = std::uint64_t{Le16(table, c * 4)} * kBlock;
    tracks[c].length = std::min<std::size_t>(Le16(table, c * 4 + 2), kMaxTrackBytes);
  }
  return std::make_unique<HfeCapture>(std::move(file), std::move(tracks), heads, cell_ns, v3);
}

}  // namespace diskcat::drive::flux
