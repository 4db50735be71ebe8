#include "find/volume_line.h"

#include "find/hit_format.h"

namespace diskcat {
namespace {

void Pad(std::string& out, const std::string& value, std::size_t width) {
  if (value.size() < width) out.append(width - value.size(), ' ');
  out += value;
}

}  // namespace

std::string VolumeListHeader(HitFormat format) {
  if (format == HitFormat::kCsv) return "catalogue,volume,files,directories,bytes,free\r\n";
  if (format == HitFormat::kAligned) return "  FILES   DIRS              BYTES               FREE  VOLUME\n";
  return "";
}

bool AppendVolumeLine(const VolumeLineStyle& style, std::string_view volume_cp437, const DisketteTally& tally,
                      std::string& out) {
  if (style.volume_pattern != nullptr && !style.volume_pattern->Matches(volume_cp437)) return false;
  const std::string files = std::to_string(tally.files), directories = std::to_string(tally.directories);
  const std::string bytes = std::to_string(tally.bytes());
  const std::string free = tally.free_bytes ? std::to_string(*tally.free_bytes) : "";
  std::string volume;
  AppendUtf8(volume_cp437, volume);
  switch (style.format) {
    case HitFormat::kAligned:
      Pad(out, files, 7);
      Pad(out, directories, 7);
      Pad(out, GroupedNumber(tally.bytes()), 19);
      Pad(out, tally.free_bytes ? GroupedNumber(*tally.free_bytes) : "-", 19);
      out += "  ";
      if (style.with_catalogue) {
        out.append(style.catalogue);
        out += ": ";
      }
      out += '[' + volume + "]\n";
      break;
    case HitFormat::kCsv:
      AppendCsvField(style.catalogue, out);
      out += ',';
      AppendCsvField(volume, out);
      out += ',' + files + ',' + directories + ',' + bytes + ',' + free + "\r\n";
      break;
    case HitFormat::kJson:
      out += "{\"catalogue\":";
      AppendJsonString(style.catalogue, out);
      out += ",\"volume\":";
      AppendJsonString(volume, out);
      out += ",\"files\":" + files + ",\"directories\":" + directories + ",\"bytes\":" + bytes +
             ",\"free\":" + (free.empty() ? "null" : free) + "}\n";
      break;
  }
  return true;
}

}  // namespace diskcat
