#include "find/range_findings.h"

#include <system_error>

#include "catalogue/catalogue_reader.h"
#include "catalogue/entry_shape.h"
#include "catalogue/line_stream.h"

namespace diskcat {
namespace {

bool NameMatches(const DosWildcard& pattern, const EntryFields& entry) {
  if (entry.IsDotEntry()) return false;
  if (pattern.MatchesShortName(entry.name, entry.extension)) return true;
  return !entry.long_name.empty() && pattern.Matches(entry.long_name);
}

// Whether the short name or the long name of an entry line may match, by first characters.
bool MayMatch(const DosWildcard& pattern, std::string_view line) {
  return pattern.MayStartWith(line[0]) || (line.size() > kEntryLineWidth + 1 && pattern.MayStartWith(line[kEntryLineWidth + 1]));
}

void Add(RangeFindings& findings, RangeFindings::Kind kind, std::uint64_t line, std::string_view text = {}) {
  findings.events.push_back({kind, line, static_cast<std::uint32_t>(findings.texts.size()),
                             static_cast<std::uint32_t>(text.size())});
  findings.texts.append(text);
}

}  // namespace

RangeFindings SearchRange(int fd, std::uint64_t start, std::uint64_t end, const DosWildcard& pattern) {
  using Kind = RangeFindings::Kind;
  RangeFindings findings;
  LineStream stream(fd, start, end);
  std::string_view text;
  EntryFields entry;
  bool volume_seen = false;
  try {
    while (stream.Next(text)) {
      const std::uint64_t number = stream.number();
      if (stream.held_nul()) {
        Add(findings, Kind::kBinary, number);
        break;
      }
      bool is_directory = false;
      if (!stream.too_long() && volume_seen && HasEntryShape(text.data(), text.size(), &is_directory)) {
        // Most lines are entries that fail the pattern at their first character.
        if (MayMatch(pattern, text) && ClassifyLine(text, &entry, false) == LineKind::kEntry &&
            NameMatches(pattern, entry)) {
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
          if (NameMatches(pattern, entry)) Add(findings, Kind::kHit, number, text);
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
