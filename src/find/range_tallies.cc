/*
 * Reads a range line by line and adds its entries up per diskette. Lines before the first volume
 * line go to the lead part, later ones to the last part, and each further volume line closes the
 * diskette before it and writes it out. A part can be added onto the tally of the lines before it,
 * so a diskette cut by a range boundary is put together from the parts of neighbouring ranges.
 * Plain entry lines bypass the general line reader once some content has been seen.
 */
#include "find/range_tallies.h"

#include <optional>
#include <utility>

#include "catalogue/catalogue_reader.h"
#include "catalogue/line_stream.h"
#include "posix/failure.h"
#include "find/range_findings.h"

namespace diskcat::find {

void TallyPart::Take(const catalogue::CatalogueLine& line) {
  tally.Take(line);
  summary_seen |= line.kind == catalogue::LineKind::kSummary;
  free_seen |= line.kind == catalogue::LineKind::kFreeBytes;
}

// Counts add up (3 files and 2 files make 5), but a summary or free-bytes number replaces the
// earlier one, and only if this part saw such a line; otherwise the earlier number stands.
void TallyPart::AddTo(catalogue::DisketteTally& whole) const {
  whole.files += tally.files;
  whole.directories += tally.directories;
  whole.bytes_of_entries += tally.bytes_of_entries;
  if (summary_seen) whole.summary_bytes = tally.summary_bytes;
  if (free_seen) whole.free_bytes = tally.free_bytes;
}

namespace {

class Tallier {
 public:
  explicit Tallier(const VolumeLineStyle& style) : style_(style) {}

  void Line(const catalogue::CatalogueLine& line) { Part().Take(line); }
  void ShapedEntry(std::string_view line) { Part().tally.TakeShapedEntry(line); }
  void Summary(catalogue::LineKind kind, std::uint64_t number) {
    TallyPart& part = Part();
    if (kind == catalogue::LineKind::kSummary) {
      part.tally.summary_bytes = number;
      part.summary_seen = true;
    } else {
      part.tally.free_bytes = number;
      part.free_seen = true;
    }
  }
  // The first volume line closes nothing, since what came before it sits in the lead part. With
  // volume lines A, B and C, A is written when B comes and B when C comes; C stays in the last
  // part because the next range may continue it.
  void Volume(std::string_view text) {
    if (volume_seen_) {
      catalogue::DisketteTally whole;
      tallies_.last.AddTo(whole);
      tallies_.wrote_any |= AppendVolumeLine(style_, tallies_.last_volume, whole, tallies_.written);
    }
    volume_seen_ = true;
    ++tallies_.volumes;
    tallies_.last_volume.assign(catalogue::VolumeNameOf(text));
    tallies_.last = TallyPart();
  }
  void Add(RangeTallies::Kind kind, std::uint64_t line) { tallies_.events.push_back({kind, line, tallies_.volumes}); }
  bool volume_seen() const { return volume_seen_; }
  RangeTallies& tallies() { return tallies_; }

 private:
  TallyPart& Part() { return volume_seen_ ? tallies_.last : tallies_.lead; }

  const VolumeLineStyle& style_;
  RangeTallies tallies_;
  bool volume_seen_ = false;
};

// The number of a summary or free-bytes line, whose kind goes to `kind`; nothing for other lines.
std::optional<std::uint64_t> SummaryNumberOf(std::string_view text, catalogue::LineKind* kind) {
  if (text.empty() || text.front() != ' ') return std::nullopt;
  // Told apart by their ends first, so that each is read by its own grammar only.
  if (text.ends_with(" bytes free")) {
    const std::optional<std::uint64_t> free = catalogue::FreeBytesOf(text);
    if (free) *kind = catalogue::LineKind::kFreeBytes;
    return free;
  }
  if (!text.ends_with(" bytes")) return std::nullopt;
  const std::optional<std::uint64_t> bytes = catalogue::SummaryBytesOf(text);
  if (bytes) *kind = catalogue::LineKind::kSummary;
  return bytes;
}

// Entry lines taken straight from the stream's buffer while they come one after another.
void TakeEntries(catalogue::LineStream& stream, Tallier& tallier) {
  for (;;) {
    const std::string_view ahead = stream.Buffered();
    const std::size_t length = PlainEntryLength(ahead);
    if (length == 0) return;
    stream.TakePlainLine(length);
    tallier.ShapedEntry(ahead.substr(0, length));
  }
}

}  // namespace

RangeTallies TallyRange(int fd, std::uint64_t start, std::uint64_t end, const VolumeLineStyle& style) {
  using Kind = RangeTallies::Kind;
  Tallier tallier(style);
  catalogue::LineStream stream(fd, start, end);
  catalogue::CatalogueLine line;
  bool content_seen = false;  // a line other than an empty one
  try {
    for (;;) {
      // Held back until a non-empty line has passed through the loop: entries taken here skip the
      // orphan check below.
      if (content_seen) TakeEntries(stream, tallier);
      if (!stream.Next(line.text)) break;
      const std::uint64_t number = stream.number();
      if (stream.held_nul()) {
        tallier.Add(Kind::kBinary, number);
        break;
      }
      // A summary line (one of every diskette's last lines) is told by the same grammar that
      // reads its number, so it is read once.
      const std::optional<std::uint64_t> summary = stream.too_long() ? std::nullopt : SummaryNumberOf(line.text, &line.kind);
      // When a summary number was found, the kind is already set. An overlong line is unreadable
      // without its text being looked at.
      if (!summary) line.kind = stream.too_long() ? catalogue::LineKind::kUnreadable : catalogue::ClassifyLine(line.text, &line.entry);
      if (line.kind == catalogue::LineKind::kEmpty) continue;
      // Content counts as seen right after this, so a range reports at most one orphan.
      if (line.kind != catalogue::LineKind::kVolume && !content_seen && !tallier.volume_seen()) tallier.Add(Kind::kOrphan, number);
      content_seen = true;
      if (summary) {
        tallier.Summary(line.kind, *summary);
      } else if (line.kind == catalogue::LineKind::kVolume) {
        tallier.Volume(line.text);
      } else if (line.kind == catalogue::LineKind::kUnreadable) {
        tallier.Add(Kind::kUnreadable, number);
      } else {
        tallier.Line(line);
      }
    }
    tallier.tallies().lines = stream.number();
  } catch (const posix::Failure& failure) {
    // What was tallied before the failed read is kept, together with the number of lines it
    // covers.
    tallier.tallies().lines = stream.number();
    tallier.tallies().read_error = failure.error();
  }
  tallier.tallies().ctrl_z = stream.ended_by_ctrl_z();
  return std::move(tallier.tallies());
}

}  // namespace diskcat::find
