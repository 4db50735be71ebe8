/*
 * Builds the text of a directory listing in memory and writes nothing out itself. FormatListing
 * goes through the volume's entries once, in the order given, skips those IsListed rejects, and
 * keeps the running totals that Summary prints. The small number and date helpers pad to fixed
 * widths so that columns line up.
 */
#include "cmd/listing_format.h"

#include <cstdio>

namespace diskcat::cmd {
namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Printf(const char* format, unsigned a, unsigned b, unsigned c) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

std::string SizeField(const fat::DirectoryEntry& entry) {
  if (entry.IsDirectory()) return "    <DIR>     ";
  return RightAlign(GroupThousands(entry.size), 14);
}

// Both byte counts end in column 32: 9 + 8 + 15 on the first line, 23 + 9 on the second.
std::string Summary(unsigned listed, std::uint64_t listed_bytes, std::uint64_t free_bytes) {
  return RightAlign(GroupThousands(listed), 9) + " file(s)" + RightAlign(GroupThousands(listed_bytes), 15) +
         " bytes" + kLineEnd + std::string(23, ' ') + RightAlign(GroupThousands(free_bytes), 9) + " bytes free" +
         kLineEnd;
}

}  // namespace

std::string GroupThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Going from the right keeps the positions still to come valid: 1234567 gets a comma at 4, then
  // at 1.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string RightAlign(const std::string& text, std::size_t width) {
  // Without this the unsigned subtraction below would wrap round.
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string FormatDate(std::uint16_t packed) {
  // Seven bits of year, four of month, five of day: 0x1C6F is 14, 3, 15, shown as 03-15-94.
  const unsigned year = 1980 + (packed >> 9);
  return Printf("%02u-%02u-%02u", (packed >> 5) & 0x0F, packed & 0x1F, year % 100);
}

std::string FormatTime(std::uint16_t packed) {
  const unsigned hour = packed >> 11;
  const unsigned minute = (packed >> 5) & 0x3F;
  // Hours 0 and 12 both show as 12, told apart by the letter: 12:05a, 12:05p.
  const unsigned shown_hour = hour % 12 == 0 ? 12 : hour % 12;
  return RightAlign(Printf("%u:%02u%c", shown_hour, minute, hour < 12 ? 'a' : 'p'), 6);
}

std::string VolumeLine(const std::optional<std::string>& label) {
  if (!label) return " Volume in drive A has no label";
  return " Volume in drive A is " + *label;
}

std::string SerialLine(std::uint32_t serial) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, " Volume Serial Number is %04X-%04X", serial >> 16, serial & 0xFFFF);
  return buffer;
}

bool IsListed(const fat::DirectoryEntry& entry) { return !entry.IsVolumeLabel() && !entry.IsHiddenOrSystem(); }

std::string EntryLine(const fat::DirectoryEntry& entry) {
  std::string line = entry.name + " " + entry.extension + SizeField(entry) + " " + FormatDate(entry.date) + "  " +
                     FormatTime(entry.time);
  if (entry.long_name) line += " " + *entry.long_name;
  return line;
}

std::string FormatListing(const fat::VolumeDirectory& volume) {
  std::string text = kLineEnd + VolumeLine(volume.label) + kLineEnd;
  if (volume.serial) text += SerialLine(*volume.serial) + kLineEnd;
  text += std::string(" Directory of A:\\") + kLineEnd + kLineEnd;
  unsigned listed = 0;
  std::uint64_t listed_bytes = 0;
  for (const fat::DirectoryEntry& entry : volume.entries) {
    if (!IsListed(entry)) continue;
    text += EntryLine(entry) + kLineEnd;
    ++listed;
    // A directory counts as a file in the total but adds no bytes.
    if (!entry.IsDirectory()) listed_bytes += entry.size;
  }
  if (listed == 0) return text + "File not found" + kLineEnd;
  return text + Summary(listed, listed_bytes, volume.free_bytes);
}

}  // namespace diskcat::cmd
