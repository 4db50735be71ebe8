#include "find/range_tallies.h"

#include <system_error>
#include <utility>

#include "catalogue/catalogue_reader.h"
#include "catalogue/line_stream.h"
#include "find/range_findings.h"

namespace diskcat {

void TallyPart::Take(const CatalogueLine& line) {
  tally.Take(line);
  summary_seen |= line.kind == LineKind::kSummary;
  free_seen |= line.kind == LineKind::kFreeBytes;
}

void TallyPart::AddTo(DisketteTally& whole) const {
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

  void Line(const CatalogueLine& line) { (volume_seen_ ? tallies_.last : tallies_.lead).Take(line); }
  void Volume(std::string_view text) {
    if (volume_seen_) {
      DisketteTally whole;
      tallies_.last.AddTo(whole);
      tallies_.wrote_any |= AppendVolumeLine(style_, tallies_.last_volume, whole, tallies_.written);
    }
    volume_seen_ = true;
    ++tallies_.volumes;
    tallies_.last_volume.assign(VolumeNameOf(text));
    tallies_.last = TallyPart();
  }
  void Add(RangeTallies::Kind kind, std::uint64_t line) { tallies_.events.push_back({kind, line, tallies_.volumes}); }
  bool volume_seen() const { return volume_seen_; }
  RangeTallies& tallies() { return tallies_; }

 private:
  const VolumeLineStyle& style_;
  RangeTallies tallies_;
  bool volume_seen_ = false;
};

// Entry lines taken straight from the stream's buffer while they come one after another.
void TakeEntries(LineStream& stream, Tallier& tallier) {
  CatalogueLine line;
  line.kind = LineKind::kEntry;
  for (;;) {
    const std::string_view ahead = stream.Buffered();
    const std::size_t length = PlainEntryLength(ahead);
    if (length == 0) return;
    stream.TakePlainLine(length);
    line.text = ahead.substr(0, length);
    if (ClassifyLine(line.text, &line.entry) == LineKind::kEntry) tallier.Line(line);
  }
}

}  // namespace

RangeTallies TallyRange(int fd, std::uint64_t start, std::uint64_t end, const VolumeLineStyle& style) {
  using Kind = RangeTallies::Kind;
  Tallier tallier(style);
  LineStream stream(fd, start, end);
  CatalogueLine line;
  bool content_seen = false;  // a line other than an empty one
  try {
    for (;;) {
      if (content_seen) TakeEntries(stream, tallier);
      if (!stream.Next(line.text)) break;
      const std::uint64_t number = stream.number();
      if (stream.held_nul()) {
        tallier.Add(Kind::kBinary, number);
        break;
      }
      line.kind = stream.too_long() ? LineKind::kUnreadable : ClassifyLine(line.text, &line.entry);
      if (line.kind == LineKind::kEmpty) continue;
      if (line.kind != LineKind::kVolume && !content_seen && !tallier.volume_seen()) tallier.Add(Kind::kOrphan, number);
      content_seen = true;
      if (line.kind == LineKind::kVolume) {
        tallier.Volume(line.text);
      } else if (line.kind == LineKind::kUnreadable) {
        tallier.Add(Kind::kUnreadable, number);
      } else {
        tallier.Line(line);
      }
    }
    tallier.tallies().lines = stream.number();
  } catch (const std::system_error& failure) {
    tallier.tallies().lines = stream.number();
    tallier.tallies().read_error = failure.code().value();
  }
  tallier.tallies().ctrl_z = stream.ended_by_ctrl_z();
  return std::move(tallier.tallies());
}

}  // namespace diskcat
