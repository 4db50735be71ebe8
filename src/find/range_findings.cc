#include "find/range_findings.h"

#include <utility>

#include "catalogue/catalogue_reader.h"
#include "catalogue/entry_shape.h"
#include "catalogue/line_stream.h"
#include "posix/failure.h"
#include "text/line_scanner.h"
#include "text/text_limit.h"

namespace diskcat::find {
namespace {

// Whether the short name or the long name of an entry line may match, by first characters.
bool MayMatch(const DosWildcard& pattern, std::string_view line) {
  return pattern.MayStartWith(line[0]) || (line.size() > catalogue::kEntryLineWidth + 1 && pattern.MayStartWith(line[catalogue::kEntryLineWidth + 1]));
}

// Keeps a range's findings. A volume line is kept only once a line after it needs it, or as the
// range's last: a diskette where nothing is found then costs no event and no copy of its name
// in the findings that wait to be taken.
class Recorder {
 public:
  void Add(RangeFindings::Kind kind, std::uint64_t line, std::string_view text = {}) {
    if (volume_line_ != 0) Keep(RangeFindings::Kind::kVolume, std::exchange(volume_line_, 0), volume_);
    Keep(kind, line, text);
  }
  void AddVolume(std::uint64_t line, std::string_view text) {
    volume_line_ = line;
    volume_.assign(text);
  }
  // Keeps the range's last volume line, which the lines of the next range belong to.
  RangeFindings& Finish() {
    if (volume_line_ != 0) Keep(RangeFindings::Kind::kVolume, std::exchange(volume_line_, 0), volume_);
    return findings_;
  }
  RangeFindings& findings() { return findings_; }

 private:
  // The room grows in steps, not by doubling, which would hold up to twice what is used when
  // nearly every line is a hit; and it is not taken for a whole range at once, because mapping
  // and unmapping that much on every thread for every range costs more than the search.
  void Keep(RangeFindings::Kind kind, std::uint64_t line, std::string_view text) {
    std::vector<RangeFindings::Event>& events = findings_.events;
    std::string& texts = findings_.texts;
    if (events.size() == events.capacity()) events.reserve(events.capacity() + kGrowth / sizeof(RangeFindings::Event));
    if (texts.size() + text.size() > texts.capacity()) texts.reserve(texts.capacity() + text.size() + kGrowth);
    events.push_back({kind, line, static_cast<std::uint32_t>(texts.size()), static_cast<std::uint32_t>(text.size())});
    texts.append(text);
  }

  static constexpr std::size_t kGrowth = 256 << 10;

  RangeFindings findings_;
  std::uint64_t volume_line_ = 0;  // 0: none waiting
  std::string volume_;
};

}  // namespace

std::size_t PlainEntryLength(std::string_view ahead) {
  if (ahead.size() < text::kLineControlWindow) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ahead.data());
  // No control byte in the entry's fixed columns, and the blank or the CR after them; the first
  // control byte after them must be the CR of CR LF.
  const std::uint64_t controls = text::ControlCandidateBits(bytes);
  if ((controls & ((std::uint64_t{1} << catalogue::kEntryLineWidth) - 1)) != 0) return 0;
  std::size_t length;
  if (controls != 0) {
    length = static_cast<std::size_t>(__builtin_ctzll(controls));
  } else {
    length = text::kLineControlWindow + text::FindLineControl(bytes + text::kLineControlWindow, ahead.size() - text::kLineControlWindow);
  }
  if (length + 1 >= ahead.size() || length > text::kLongestText || ahead[length] != '\r' || ahead[length + 1] != '\n') {
    return 0;
  }
  bool is_directory = false;
  return catalogue::HasEntryShape(ahead.data(), length, &is_directory) ? length : 0;
}

namespace {


// Entry lines taken straight from the stream's buffer while they come one after another, as
// nearly all lines of a catalogue do. Each is checked whole; only its names are matched.
void TakeEntries(catalogue::LineStream& stream, const DosWildcard& pattern, Recorder& recorder) {
  for (;;) {
    const std::string_view ahead = stream.Buffered();
    const std::size_t length = PlainEntryLength(ahead);
    if (length == 0) return;
    stream.TakePlainLine(length);
    const std::string_view text = ahead.substr(0, length);
    if (!MayMatch(pattern, text)) continue;
    catalogue::EntryFields entry;
    if (catalogue::ClassifyLine(text, &entry, false) == catalogue::LineKind::kEntry && EntryMatches(pattern, entry)) {
      recorder.Add(RangeFindings::Kind::kHit, stream.number(), text);
    }
  }
}

}  // namespace

bool EntryMatches(const DosWildcard& pattern, const catalogue::EntryFields& entry) {
  if (entry.IsDotEntry()) return false;
  if (pattern.MatchesShortName(entry.name, entry.extension)) return true;
  return !entry.long_name.empty() && pattern.Matches(entry.long_name);
}

RangeFindings SearchRange(int fd, std::uint64_t start, std::uint64_t end, const DosWildcard& pattern) {
  using Kind = RangeFindings::Kind;
  Recorder recorder;
  catalogue::LineStream stream(fd, start, end);
  std::string_view text;
  catalogue::EntryFields entry;
  bool volume_seen = false;
  try {
    for (;;) {
      if (volume_seen) TakeEntries(stream, pattern, recorder);
      if (!stream.Next(text)) break;
      const std::uint64_t number = stream.number();
      if (stream.held_nul()) {
        recorder.Add(Kind::kBinary, number);
        break;
      }
      bool is_directory = false;
      if (!stream.too_long() && volume_seen && catalogue::HasEntryShape(text.data(), text.size(), &is_directory)) {
        // Most lines are entries that fail the pattern at their first character.
        if (MayMatch(pattern, text) && catalogue::ClassifyLine(text, &entry, false) == catalogue::LineKind::kEntry &&
            EntryMatches(pattern, entry)) {
          recorder.Add(Kind::kHit, number, text);
        }
        continue;
      }
      const catalogue::LineKind kind = stream.too_long() ? catalogue::LineKind::kUnreadable : catalogue::ClassifyLine(text, &entry, false);
      if (kind == catalogue::LineKind::kEmpty) continue;
      if (kind != catalogue::LineKind::kVolume && !volume_seen) {
        volume_seen = true;  // one orphan is enough: only a file's very first one can be an error
        recorder.Add(Kind::kOrphan, number);
      }
      switch (kind) {
        case catalogue::LineKind::kVolume:
          volume_seen = true;
          recorder.AddVolume(number, text);
          break;
        case catalogue::LineKind::kDirectoryHeading:
          recorder.Add(Kind::kHeading, number, text);
          break;
        case catalogue::LineKind::kEntry:
          if (EntryMatches(pattern, entry)) recorder.Add(Kind::kHit, number, text);
          break;
        case catalogue::LineKind::kUnreadable:
          recorder.Add(Kind::kUnreadable, number);
          break;
        default:
          break;
      }
    }
    recorder.findings().lines = stream.number();
  } catch (const posix::Failure& failure) {
    recorder.findings().lines = stream.number();
    recorder.findings().read_error = failure.error();
  }
  recorder.findings().ctrl_z = stream.ended_by_ctrl_z();
  return std::move(recorder.Finish());
}

}  // namespace diskcat::find
