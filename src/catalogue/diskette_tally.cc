#include "catalogue/diskette_tally.h"

namespace diskcat {
namespace {

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

// Digits with a comma every three, taken off the front of `text`.
std::optional<std::uint64_t> TakeGroupedNumber(std::string_view& text) {
  std::uint64_t number = 0;
  std::size_t length = 0;
  int digits_in_group = 0;
  bool grouped = false;
  for (; length < text.size(); ++length) {
    const char c = text[length];
    if (c >= '0' && c <= '9') {
      if (number > (UINT64_MAX - 9) / 10) return std::nullopt;
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits_in_group;
    } else if (c == ',' && digits_in_group > 0 && (!grouped || digits_in_group == 3)) {
      grouped = true;
      digits_in_group = 0;
    } else {
      break;
    }
  }
  if (digits_in_group == 0 || (grouped && digits_in_group != 3)) return std::nullopt;
  text.remove_prefix(length);
  return number;
}

bool TakeWord(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

}  // namespace

std::optional<std::uint64_t> SummaryBytesOf(std::string_view line) {
  SkipBlanks(line);
  if (!TakeGroupedNumber(line) || !TakeWord(line, " file(s)")) return std::nullopt;
  SkipBlanks(line);
  const std::optional<std::uint64_t> bytes = TakeGroupedNumber(line);
  return bytes && line == " bytes" ? bytes : std::nullopt;
}

std::optional<std::uint64_t> FreeBytesOf(std::string_view line) {
  SkipBlanks(line);
  const std::optional<std::uint64_t> bytes = TakeGroupedNumber(line);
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
      summary_bytes = SummaryBytesOf(line.text);
      break;
    case LineKind::kFreeBytes:
      free_bytes = FreeBytesOf(line.text);
      break;
    default:
      break;
  }
}

}  // namespace diskcat
