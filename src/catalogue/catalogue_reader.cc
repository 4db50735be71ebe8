/*
 * Reads a catalogue line by line and tells what each line is from its form. Next takes a line, has
 * KindOf classify it, and updates the volume and directory path that the lines after it belong to.
 * KindOf passes the line to ClassifyLine, or skips most of that work when only volume lines are
 * wanted. Entry lines are checked for shape first, and their size, date and time are parsed on
 * request. Read failures, NUL bytes and a missing opening volume line end the read with a
 * CatalogueError that carries a line number.
 */
#include "catalogue/catalogue_reader.h"

#include "catalogue/entry_shape.h"
#include "catalogue/listing_numbers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "posix/failure.h"

namespace diskcat::catalogue {
namespace {

// Columns of an entry line: name 8, blank, extension 3, the 14-column size field, blank, date
// MM-DD-YY, two blanks, time h:mm and a or p right-aligned in 6 columns, then " LONG NAME".
constexpr std::size_t kExtensionAt = 9, kSizeAt = kEntrySizeColumn, kSizeWidth = 14, kDateAt = 27, kTimeAt = 37;
constexpr std::size_t kEntryWidth = kEntryLineWidth;
constexpr std::string_view kDirField = "    <DIR>     ";
constexpr std::string_view kDirectoryHeading = " Directory of A:\\";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Gives 0 to 99, or -1 when either character is no digit. Both positions must lie inside the text,
// as nothing here checks its length.
int TwoDigits(std::string_view text, std::size_t at) {
  if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Works from the right so that each digit's scale is known: "1,234" adds 4, 30 and 200, passes the
// comma, then adds 1000. The 14 columns hold at most 11 grouped digits, which cannot overflow 64
// bits.
bool ParseSizeField(std::string_view field, EntryFields& entry) {
  if (field == kDirField) {
    entry.is_directory = true;
    entry.size = 0;
    return true;
  }
  // Right-aligned: blanks, then digits with a comma every three, up to the field's end.
  std::size_t at = field.size();
  std::uint64_t size = 0, scale = 1;
  for (int digits = 0; at > 0 && field[at - 1] != ' '; --at) {
    const char c = field[at - 1];
    if (digits == 3 && c == ',') {
      digits = 0;
      continue;
    }
    // A fourth digit in a row means a comma is missing, so "1234" is refused.
    if (!IsDigit(c) || digits == 3) return false;
    size += static_cast<std::uint64_t>(c - '0') * scale;
    scale *= 10;
    ++digits;
  }
  // The first test catches a field with no number at its end and keeps field[at] in range; the
  // second refuses a leading comma, as in ",234".
  if (at == field.size() || field[at] == ',') return false;
  // Only blanks may stand left of the number, so "12 345" is refused.
  for (; at > 0; --at) {
    if (field[at - 1] != ' ') return false;
  }
  entry.is_directory = false;
  entry.size = size;
  return true;
}

bool ParseDate(std::string_view line, EntryFields& entry) {
  entry.month = TwoDigits(line, kDateAt);
  entry.day = TwoDigits(line, kDateAt + 3);
  const int year = TwoDigits(line, kDateAt + 6);
  if (entry.month < 0 || entry.day < 0 || year < 0) return false;
  // So 80 to 99 give 1980 to 1999, and 00 to 79 give 2000 to 2079.
  entry.year = year >= 80 ? 1900 + year : 2000 + year;  // FAT dates start in 1980
  return true;
}

bool ParseTime(std::string_view line, EntryFields& entry) {
  const char tens = line[kTimeAt];
  if ((tens != ' ' && !IsDigit(tens)) || !IsDigit(line[kTimeAt + 1]) || line[kTimeAt + 2] != ':') return false;
  const int shown_hour = (tens == ' ' ? 0 : (tens - '0') * 10) + (line[kTimeAt + 1] - '0');
  entry.minute = TwoDigits(line, kTimeAt + 3);
  const char half = line[kTimeAt + 5];
  if (shown_hour < 1 || shown_hour > 12 || entry.minute < 0 || (half != 'a' && half != 'p')) return false;
  // The remainder turns 12 into 0 before the half day is added: 12:05a is hour 0, 12:05p is 12 and
  // 3:00p is 15.
  entry.hour = shown_hour % 12 + (half == 'p' ? 12 : 0);
  return true;
}

// The shape is checked for every line; the values are worked out only when wanted.
bool ParseEntry(std::string_view line, EntryFields& entry, bool with_values) {
  if (!HasEntryShape(line.data(), line.size(), &entry.is_directory)) return false;
  entry.name = TrimRight(line.substr(0, 8));
  entry.extension = TrimRight(line.substr(kExtensionAt, 3));
  // The length test keeps substr in range; the one column skipped is the blank before the long
  // name.
  entry.long_name = line.size() > kEntryWidth ? line.substr(kEntryWidth + 1) : std::string_view();
  if (!with_values) return true;
  // With values wanted, a field that does not parse makes the whole line no entry.
  return ParseSizeField(line.substr(kSizeAt, kSizeWidth), entry) && ParseDate(line, entry) && ParseTime(line, entry);
}

// "    N file(s)    BYTES bytes" or "   FREE bytes free": both start with a number, read once.
LineKind SummaryKindOf(std::string_view line) {
  SkipBlanks(line);
  // Taking the number also shortens the line: "   512 bytes free" leaves " bytes free" for the
  // comparison below.
  if (!TakeGroupedNumber(line, nullptr)) return LineKind::kUnreadable;
  if (line == " bytes free") return LineKind::kFreeBytes;
  if (!TakeWord(line, " file(s)")) return LineKind::kUnreadable;
  SkipBlanks(line);
  return TakeGroupedNumber(line, nullptr) && line == " bytes" ? LineKind::kSummary : LineKind::kUnreadable;
}

}  // namespace

LineKind ClassifyLine(std::string_view line, EntryFields* entry, bool with_values) {
  if (line.empty()) return LineKind::kEmpty;
  // Parsed in place: this runs for every line of catalogues of any size.
  EntryFields scratch;
  // Entries are tried before brackets, since an entry line can also start with '[' and end with
  // ']'. Fields may have been written even when the line is no entry, so the returned kind decides
  // whether they count.
  if (ParseEntry(line, entry != nullptr ? *entry : scratch, with_values && entry != nullptr)) return LineKind::kEntry;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') return LineKind::kVolume;
  if (line.substr(0, kDirectoryHeading.size()) == kDirectoryHeading) return LineKind::kDirectoryHeading;
  if (const LineKind kind = SummaryKindOf(line); kind != LineKind::kUnreadable) return kind;
  if (line == "Total files listed:") return LineKind::kTotalHeading;
  if (line == "File not found") return LineKind::kFileNotFound;
  return LineKind::kUnreadable;
}

std::string_view DirectoryPathOf(std::string_view heading_line) {
  // The minimum keeps substr from throwing on a line shorter than the heading; such a line gives
  // an empty path, as the root's heading does.
  return heading_line.substr(std::min(kDirectoryHeading.size(), heading_line.size()));
}

CatalogueReader::CatalogueReader(int fd, ReadDetail detail) : lines_(fd), detail_(detail) {
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) throw CatalogueError(1, "is a directory, not a catalogue");
}

CatalogueReader::CatalogueReader(int fd, std::uint64_t end, ReadDetail detail) : lines_(fd, 0, end), detail_(detail) {}

// A reader of volume lines only still tells them from entry lines that look bracketed, and still
// checks that the file starts with a diskette.
LineKind CatalogueReader::KindOf(std::string_view text, EntryFields* entry) const {
  // Until the first volume line is seen, every line is classified in full, because Next needs its
  // real kind to refuse a file that is no catalogue.
  if (detail_ == ReadDetail::kEveryLine || !volume_seen_) return ClassifyLine(text, entry);
  if (text.empty()) return LineKind::kEmpty;
  if (text.front() != '[' || text.back() != ']') return LineKind::kNotExamined;
  const LineKind kind = ClassifyLine(text, entry);
  return kind == LineKind::kVolume ? kind : LineKind::kNotExamined;
}

bool CatalogueReader::Next(CatalogueLine& line) {
  try {
    if (!lines_.Next(line.text)) return false;
  } catch (const posix::Failure& failure) {
    // The failure struck the line after the last one counted, hence the added one.
    throw CatalogueError(lines_.number() + 1, failure.error());
  }
  line.number = lines_.number();
  if (lines_.held_nul()) throw CatalogueError(line.number, "binary data, not a catalogue");
  line.kind = lines_.too_long() ? LineKind::kUnreadable : KindOf(line.text, &line.entry);
  switch (line.kind) {
    case LineKind::kVolume:
      volume_.assign(line.text);
      // A new diskette starts without a path, so its lines never inherit the directory of the one
      // before.
      path_.clear();
      volume_seen_ = true;
      break;
    case LineKind::kDirectoryHeading:
      path_.assign(DirectoryPathOf(line.text));
      break;
    case LineKind::kEmpty:
      break;
    default:
      // After the first volume line, unreadable lines reach the caller as kUnreadable and do not
      // end the read.
      if (!volume_seen_) throw CatalogueError(line.number, "not a catalogue: no bracketed volume name before this line");
  }
  return true;
}

}  // namespace diskcat::catalogue
