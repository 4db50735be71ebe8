/*
 * Builds the text of a listing as plain strings and writes nothing itself. FormatListing ties the
 * parts together: EntryLines filters entries through IsListed, formats each with EntryLine and
 * adds it to the totals, which then decide whether count and free lines follow. Labels, paths and
 * names from the diskette pass through LineSafe before they join a line.
 */
#include "listing/listing_format.h"

#include <cstdio>

namespace diskcat::listing {
namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Printf(const char* format, unsigned a, unsigned b, unsigned c) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

std::string SizeField(const fat::DirectoryEntry& entry) {
  // Fourteen characters, as wide as the size field below, so the date column lines up for files
  // and directories alike.
  if (entry.IsDirectory()) return "    <DIR>     ";
  return RightAlign(GroupThousands(entry.size), 14);
}

bool BreaksLines(char c) { return c == '\0' || c == '\n' || c == '\r' || c == '\x1A'; }

}  // namespace

std::string GroupThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Commas go in from the right, so an insertion never shifts a position still to come: 1234567
  // gets one at 4, then at 1. Stopping at 3 keeps 123 from becoming ",123".
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string RightAlign(const std::string& text, std::size_t width) {
  // This also guards the subtraction below, which is unsigned and would wrap to a huge count for
  // wider text.
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string FormatDate(std::uint16_t packed) {
  // The top seven bits count years from 1980, then come four bits of month and five of day: 0x1C6F
  // has 14, 3 and 15 and gives "03-15-94". The year 2000 shows as "00".
  const unsigned year = 1980 + (packed >> 9);
  return Printf("%02u-%02u-%02u", (packed >> 5) & 0x0F, packed & 0x1F, year % 100);
}

std::string FormatTime(std::uint16_t packed) {
  const unsigned hour = packed >> 11;
  const unsigned minute = (packed >> 5) & 0x3F;
  // Hours 0 and 12 both show as 12, told apart by the letter: midnight is "12:00a", noon "12:00p",
  // and hour 13 gives " 1:00p".
  const unsigned shown_hour = hour % 12 == 0 ? 12 : hour % 12;
  return RightAlign(Printf("%u:%02u%c", shown_hour, minute, hour < 12 ? 'a' : 'p'), 6);
}

std::string LineSafe(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text) {
    if (BreaksLines(c)) c = '_';
  }
  return text;
}

std::string VolumeLine(const std::optional<std::string>& label) {
  if (!label) return " Volume in drive A has no label";
  return " Volume in drive A is " + LineSafe(*label);
}

std::string SerialLine(std::uint32_t serial) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, " Volume Serial Number is %04X-%04X", serial >> 16, serial & 0xFFFF);
  return buffer;
}

std::string DirectoryLine(const std::vector<std::string>& path) {
  std::string line = " Directory of A:\\";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) line += '\\';
    line += LineSafe(path[i]);
  }
  return line;
}

bool IsListed(const fat::DirectoryEntry& entry, fat::Shown shown) {
  return !entry.IsVolumeLabel() && (shown == fat::Shown::kAll || !entry.IsHiddenOrSystem());
}

std::string EntryLine(const fat::DirectoryEntry& entry) {
  std::string line = LineSafe(entry.name) + " " + LineSafe(entry.extension) + SizeField(entry) + " " +
                     FormatDate(entry.date) + "  " + FormatTime(entry.time);
  if (entry.long_name) line += " " + LineSafe(*entry.long_name);
  return line;
}

std::string ListingHeading(const std::optional<std::string>& label, std::optional<std::uint32_t> serial) {
  std::string text = kLineEnd + VolumeLine(label) + kLineEnd;
  if (serial) text += SerialLine(*serial) + kLineEnd;
  return text + DirectoryLine({}) + kLineEnd + kLineEnd;
}

std::string EntryLines(const std::vector<fat::DirectoryEntry>& entries, ListedTotals& totals, fat::Shown shown) {
  std::string text;
  for (const fat::DirectoryEntry& entry : entries) {
    if (!IsListed(entry, shown)) continue;
    text += EntryLine(entry) + kLineEnd;
    ++totals.count;
    // A directory raises the count but adds no bytes.
    if (!entry.IsDirectory()) totals.bytes += entry.size;
  }
  return text;
}

std::string CountLine(const ListedTotals& totals) {
  return RightAlign(GroupThousands(totals.count), 9) + " file(s)" + RightAlign(GroupThousands(totals.bytes), 15) +
         " bytes" + kLineEnd;
}

std::string FreeLine(std::uint64_t free_bytes) {
  return std::string(23, ' ') + RightAlign(GroupThousands(free_bytes), 9) + " bytes free" + kLineEnd;
}

std::string FormatListing(const fat::VolumeDirectory& volume, fat::Shown shown) {
  ListedTotals totals;
  // The entries are formatted before the heading because their count decides what follows it.
  const std::string entries = EntryLines(volume.entries, totals, shown);
  const std::string heading = ListingHeading(volume.label, volume.serial);
  if (totals.count == 0) return heading + kFileNotFoundLine;
  return heading + entries + CountLine(totals) + FreeLine(volume.free_bytes);
}

}  // namespace diskcat::listing
