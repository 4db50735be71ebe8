/*
 * Parses the two closing lines of a diskette's listing into byte counts and folds classified lines
 * into running totals. Take relies on the reader's classification, calling a parser just for the
 * two summary kinds; a line that does not fit its pattern yields no value.
 */
#include "catalogue/diskette_tally.h"

#include "catalogue/entry_shape.h"
#include "catalogue/listing_numbers.h"

namespace diskcat::catalogue {
namespace {

// A number of the summary, or nothing when the line holds none there.
std::optional<std::uint64_t> TakeNumber(std::string_view& text) {
  std::uint64_t number = 0;
  if (!TakeGroupedNumber(text, &number)) return std::nullopt;
  return number;
}

}  // namespace

std::optional<std::uint64_t> SummaryBytesOf(std::string_view line) {
  SkipBlanks(line);
  if (!TakeNumber(line) || !TakeWord(line, " file(s)")) return std::nullopt;
  SkipBlanks(line);
  const std::optional<std::uint64_t> bytes = TakeNumber(line);
  // Comparing the whole remainder refuses trailing text: "  3 file(s)  1,234 bytes" gives 1234,
  // with "." appended nothing.
  return bytes && line == " bytes" ? bytes : std::nullopt;
}

std::optional<std::uint64_t> FreeBytesOf(std::string_view line) {
  SkipBlanks(line);
  const std::optional<std::uint64_t> bytes = TakeNumber(line);
  return bytes && line == " bytes free" ? bytes : std::nullopt;
}

void DisketteTally::Take(const CatalogueLine& line) {
  switch (line.kind) {
    case LineKind::kEntry:
      if (line.entry.IsDotEntry()) break;
      if (line.entry.is_directory) {
        ++directories;
      } else {
        ++files;
        bytes_of_entries += line.entry.size;
      }
      break;
    case LineKind::kSummary:
      // Assigned, not added: a later summary replaces an earlier one, and nullopt makes bytes()
      // fall back to bytes_of_entries.
      summary_bytes = SummaryBytesOf(line.text);
      break;
    case LineKind::kFreeBytes:
      free_bytes = FreeBytesOf(line.text);
      break;
    default:
      break;
  }
}

}  // namespace diskcat::catalogue
