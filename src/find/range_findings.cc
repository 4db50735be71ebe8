#include "find/range_findings.h"

#include <system_error>

#include "catalogue/catalogue_reader.h"
#include "catalogue/entry_shape.h"
#include "catalogue/line_stream.h"
#include "services/line_scanner.h"

namespace diskcat {
namespace {

// Whether the short name or the long name of an entry line may match, by first characters.
bool MayMatch(const DosWildcard& pattern, std::string_view line) {
  return pattern.MayStartWith(line[0]) || (line.size() > kEntryLineWidth + 1 && pattern.MayStartWith(line[kEntryLineWidth + 1]));
}

void Add(RangeFindings& findings, RangeFindings::Kind kind, std::uint64_t line, std::string_view text = {}) {
  findings.events.push_back({kind, line, static_cast<std::uint32_t>(findings.texts.size()),
                             static_cast<std::uint32_t>(text.size())});
  findings.texts.append(text);
}

// The commonest line of all, an entry without a long name, taken straight from the stream's
// buffer: 43 bytes and CR LF. False when the next line is not one.
bool TakeShortEntry(LineStream& stream, const DosWildcard& pattern, RangeFindings& findings) {
  const std::string_view ahead = stream.Buffered();
  if (ahead.size() < kEntryLineWidth + 2 || ahead[kEntryLineWidth] != '\r' || ahead[kEntryLineWidth + 1] != '\n') {
    return false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ahead.data());
  bool is_directory = false;
  // The shape leaves no control byte in columns 12 on; the name and extension are looked at here.
  if (FindLineControl(bytes, 12) != 12 || !HasEntryShape(ahead.data(), kEntryLineWidth, &is_directory)) return false;
  stream.TakePlainLine(kEntryLineWidth);
  const std::string_view text = ahead.substr(0, kEntryLineWidth);
  if (!pattern.MayStartWith(text[0])) return true;
  EntryFields entry;
  if (ClassifyLine(text, &entry, false) == LineKind::kEntry && EntryMatches(pattern, entry)) {
    Add(findings, RangeFindings::Kind::kHit, stream.number(), text);
  }
  return true;
}

}  // namespace

bool EntryMatches(const DosWildcard& pattern, const EntryFields& entry) {
  if (entry.IsDotEntry()) return false;
  if (pattern.MatchesShortName(entry.name, entry.extension)) return true;
  return !entry.long_name.empty() && pattern.Matches(entry.long_name);
}

RangeFindings SearchRange(int fd, std::uint64_t start, std::uint64_t end, const DosWildcard& pattern) {
  using Kind = RangeFindings::Kind;
  RangeFindings findings;
  // Room for a range where every line is a hit. Pages that are never written cost no memory,
  // and the room is not grown by doubling, which would hold up to twice what is used.
  findings.texts.reserve(end - start);
  findings.events.reserve((end - start) / 32);
  LineStream stream(fd, start, end);
  std::string_view text;
  EntryFields entry;
  bool volume_seen = false;
  try {
    for (;;) {
      if (volume_seen && TakeShortEntry(stream, pattern, findings)) continue;
      if (!stream.Next(text)) break;
      const std::uint64_t number = stream.number();
      if (stream.held_nul()) {
        Add(findings, Kind::kBinary, number);
        break;
      }
      bool is_directory = false;
      if (!stream.too_long() && volume_seen && HasEntryShape(text.data(), text.size(), &is_directory)) {
        // Most lines are entries that fail the pattern at their first character.
        if (MayMatch(pattern, text) && ClassifyLine(text, &entry, false) == LineKind::kEntry &&
            EntryMatches(pattern, entry)) {
          Add(findings, Kind::kHit, number, text);
        }
        continue;
      }
      const LineKind kind = stream.too_long() ? LineKind::kUnreadable : ClassifyLine(text, &entry, false);
      if (kind == LineKind::kEmpty) continue;
      if (kind != LineKind::kVolume && !volume_seen) {
        volume_seen = true;  // one orphan is enough: only a file's very first one can be an error
        Add(findings, Kind::kOrphan, number);
      }
      switch (kind) {
        case LineKind::kVolume:
          volume_seen = true;
          Add(findings, Kind::kVolume, number, text);
          break;
        case LineKind::kDirectoryHeading:
          Add(findings, Kind::kHeading, number, text);
          break;
        case LineKind::kEntry:
          if (EntryMatches(pattern, entry)) Add(findings, Kind::kHit, number, text);
          break;
        case LineKind::kUnreadable:
          Add(findings, Kind::kUnreadable, number);
          break;
        default:
          break;
      }
    }
    findings.lines = stream.number();
  } catch (const std::system_error& failure) {
    findings.lines = stream.number();
    findings.read_error = failure.code().value();
  }
  findings.ctrl_z = stream.ended_by_ctrl_z();
  return findings;
}

}  // namespace diskcat
