/*
 * Turns a diskette's totals into one line of text in the aligned, CSV or JSON form, and gives the
 * heading for a list of such lines. AppendVolumeLine tries the name pattern first, writes the
 * counts as digits on the stack with Number, and for the aligned form sets them side by side in
 * PaddedColumns before they reach the caller's string. The pattern sees the name in code page 437,
 * while the output carries it in UTF-8. Unknown free space is shown as "-", an empty CSV field or
 * a JSON null.
 */
#include "find/volume_line.h"

#include <cstdint>
#include <cstring>

#include "find/hit_format.h"
#include "text/code_page_437.h"
#include "text/csv_field.h"
#include "text/json_string.h"

namespace diskcat::find {
namespace {

// Numbers are written into a buffer on the stack: one line per diskette of catalogues of any size.
class Number {
 public:
  // Digits are written from the end of the buffer backwards, lowest first, so nothing has to be
  // reversed. The loop runs at least once, which makes 0 come out as "0".
  explicit Number(std::uint64_t value, bool grouped = false) {
    char* at = digits_ + sizeof digits_;
    int in_group = 0;
    do {
      // A comma goes in before a fourth digit, and the count restarts at 1 because that digit
      // opens the next group: 1234567 gives 1,234,567.
      if (grouped && in_group++ == 3) {
        *--at = ',';
        in_group = 1;
      }
      *--at = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    text_ = std::string_view(at, static_cast<std::size_t>(digits_ + sizeof digits_ - at));
  }
  std::string_view text() const { return text_; }

 private:
  // The largest value takes 20 digits and, when grouped, 6 commas.
  char digits_[32];
  // Points into this object's own digits_, so the view is good only while the Number it came from
  // lives.
  std::string_view text_;
};

// Values right-aligned in columns of at least their widths, side by side.
class PaddedColumns {
 public:
  // A value wider than its column is written whole and pushes the later ones to the right; the
  // caller keeps the total within text_.
  void Pad(std::string_view value, std::size_t width) {
    if (value.size() < width) {
      std::memset(text_ + used_, ' ', width - value.size());
      used_ += width - value.size();
    }
    std::memcpy(text_ + used_, value.data(), value.size());
    used_ += value.size();
  }
  std::string_view text() const { return std::string_view(text_, used_); }

 private:
  char text_[128];  // four numbers of at most 26 characters, and two blanks
  std::size_t used_ = 0;
};

}  // namespace

std::string VolumeListHeader(HitFormat format) {
  if (format == HitFormat::kCsv) return "catalogue,volume,files,directories,bytes,free\r\n";
  if (format == HitFormat::kAligned) return "  FILES   DIRS              BYTES               FREE  VOLUME\n";
  return "";
}

bool AppendVolumeLine(const VolumeLineStyle& style, std::string_view volume_cp437, const catalogue::DisketteTally& tally,
                      std::string& out) {
  if (style.volume_pattern != nullptr && !style.volume_pattern->Matches(volume_cp437)) return false;
  const Number files(tally.files), directories(tally.directories);
  switch (style.format) {
    case HitFormat::kAligned: {
      // The columns are laid out on the stack and appended at once: one line per diskette.
      PaddedColumns columns;
      columns.Pad(files.text(), 7);
      columns.Pad(directories.text(), 7);
      columns.Pad(Number(tally.bytes(), true).text(), 19);
      columns.Pad(tally.free_bytes ? Number(*tally.free_bytes, true).text() : "-", 19);
      columns.Pad("  ", 0);
      out += columns.text();
      if (style.with_catalogue) {
        out.append(style.catalogue);
        out += ": ";
      }
      out += '[';
      text::AppendCp437ToUtf8(volume_cp437, out);
      out += "]\n";
      break;
    }
    case HitFormat::kCsv: {
      const Number bytes(tally.bytes());
      std::string volume;
      text::AppendCp437ToUtf8(volume_cp437, volume);
      text::AppendCsvField(style.catalogue, out);
      out += ',';
      text::AppendCsvField(volume, out);
      for (const std::string_view number : {files.text(), directories.text(), bytes.text()}) {
        out += ',';
        out += number;
      }
      out += ',';
      if (tally.free_bytes) out += Number(*tally.free_bytes).text();
      out += "\r\n";
      break;
    }
    case HitFormat::kJson: {
      const Number bytes(tally.bytes());
      std::string volume;
      text::AppendCp437ToUtf8(volume_cp437, volume);
      out += "{\"catalogue\":";
      text::AppendJsonString(style.catalogue, out);
      out += ",\"volume\":";
      text::AppendJsonString(volume, out);
      out += ",\"files\":";
      out += files.text();
      out += ",\"directories\":";
      out += directories.text();
      out += ",\"bytes\":";
      out += bytes.text();
      out += ",\"free\":";
      if (tally.free_bytes) out += Number(*tally.free_bytes).text();
      else out += "null";
      out += "}\n";
      break;
    }
    case HitFormat::kDat:
    case HitFormat::kDfxml:
    case HitFormat::kSums:
      break;  // the exports list entries, never diskettes (refused with --volumes)
  }
  return true;
}

}  // namespace diskcat::find
