/*
 * Writes a hit as one line of aligned text, CSV or JSON, appended to the caller's buffer.
 * AppendHit picks the writer; CSV and JSON share FieldsOf and ContentFieldsOf, which turn a hit's
 * parts into text, and each adds its own quoting. HitHeader gives the CSV row whose columns match
 * what AppendCsv writes, provided both get the same choice about contents and the extra field.
 */
#include "find/hit_format.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "text/code_page_437.h"
#include "text/csv_field.h"
#include "text/json_string.h"
#include "text/shown_file_name.h"

namespace diskcat::find {
namespace {

constexpr std::size_t kSizeColumn = 14;  // the widest size a listing's size field holds

// `value` with at least `width` digits, zeros in front: by hand where it fits, as printf's
// %0*d would write it (this runs for every line of the output).
void AppendPadded(int value, int width, std::string& out) {
  char digits[4];
  // The buffer holds four digits, so a negative, wider or too large value goes to snprintf, which
  // prints it in full: 10000 at width 4 stays 10000.
  if (value < 0 || width > 4 || value >= (width == 4 ? 10000 : width == 3 ? 1000 : width == 2 ? 100 : 10)) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    out += text;
    return;
  }
  // Fills from the right: 7 at width 2 gives 7, then 0, so 07.
  for (int at = width - 1; at >= 0; --at, value /= 10) digits[at] = static_cast<char>('0' + value % 10);
  out.append(digits, static_cast<std::size_t>(width));
}

void AppendDate(const catalogue::EntryFields& entry, std::string& out) {
  AppendPadded(entry.year, 4, out);
  out += '-';
  AppendPadded(entry.month, 2, out);
  out += '-';
  AppendPadded(entry.day, 2, out);
}

void AppendTime(const catalogue::EntryFields& entry, std::string& out) {
  AppendPadded(entry.hour, 2, out);
  out += ':';
  AppendPadded(entry.minute, 2, out);
}

std::string DateText(const catalogue::EntryFields& entry) {
  std::string text;
  AppendDate(entry, text);
  return text;
}

std::string TimeText(const catalogue::EntryFields& entry) {
  std::string text;
  AppendTime(entry, text);
  return text;
}

void Pad(std::string& out, std::size_t shown, std::size_t width) {
  // Longer text is left whole; without the test the unsigned difference would wrap round.
  if (shown < width) out.append(width - shown, ' ');
}

// The columns of fixed width come first and the names last, so that the columns stay aligned
// whatever the lengths of the names and paths.
void AppendAligned(const Hit& hit, std::string& out) {
  const std::string size = hit.entry.is_directory ? "<DIR>" : GroupedNumber(hit.entry.size);
  // Right-aligns the size: `<DIR>` gets 9 spaces in front.
  Pad(out, size.size(), kSizeColumn);
  out += size;
  out += "  ";
  AppendDate(hit.entry, out);
  out += ' ';
  AppendTime(hit.entry, out);
  out += "  ";
  if (hit.with_catalogue) {
    text::AppendShownFileName(hit.catalogue, out);
    out += ": ";
  }
  out += '[';
  text::AppendCp437ToUtf8(hit.volume, out);
  out += "] ";
  text::AppendCp437ToUtf8(ShownName(hit, true), out);
  if (!hit.entry.long_name.empty()) {
    out += "  ";
    text::AppendCp437ToUtf8(hit.entry.long_name, out);
  }
  if (hit.with_image && hit.diskette != nullptr) out += "  image: " + ShownImage(*hit.diskette);
  out += '\n';
}

constexpr const char* kContentNames[] = {"crc32", "md5", "sha1", "sha256", "file_type", "damaged_sectors",
                                         "chain_faults", "image", "member"};

// The fields of an index's contents, in the order of kContentNames; empty for a catalogue's hit
// (and for what the entry lacks).
std::vector<std::string> ContentFieldsOf(const Hit& hit) {
  // All nine fields are there even without contents, so a CSV row keeps its columns.
  std::vector<std::string> fields(std::size(kContentNames));
  const index::IndexEntry* e = hit.contents;
  if (e == nullptr) return fields;
  // These fill the first five fields; damage takes 5 and 6, image and member 7 and 8. A change to
  // kContentNames must be followed here and in AppendJsonContents.
  const std::optional<std::string>* optional[] = {&e->crc32, &e->md5, &e->sha1, &e->sha256, &e->type};
  for (std::size_t i = 0; i < std::size(optional); ++i) {
    if (*optional[i]) text::AppendShownFileName(**optional[i], fields[i]);
  }
  text::AppendShownFileName(e->damaged_sectors, fields[5]);
  text::AppendShownFileName(e->chain_faults, fields[6]);
  if (hit.diskette != nullptr) {
    text::AppendShownFileName(hit.diskette->image_path, fields[7]);
    text::AppendShownFileName(hit.diskette->member, fields[8]);
  }
  return fields;
}

// The common fields in their order: catalogue, volume, name, long_name, size, date, time, type,
// path. Text fields are UTF-8; the size is empty for a directory.
struct HitFields {
  std::string catalogue, volume, name, long_name, size, date, time, type, path;
};

HitFields FieldsOf(const Hit& hit) {
  HitFields fields;
  text::AppendShownFileName(hit.catalogue, fields.catalogue);
  text::AppendCp437ToUtf8(hit.volume, fields.volume);
  text::AppendCp437ToUtf8(ShownName(hit, false), fields.name);
  text::AppendCp437ToUtf8(hit.entry.long_name, fields.long_name);
  if (!hit.entry.is_directory) fields.size = std::to_string(hit.entry.size);
  fields.date = DateText(hit.entry);
  fields.time = TimeText(hit.entry);
  fields.type = hit.entry.is_directory ? "directory" : "file";
  text::AppendCp437ToUtf8(hit.path, fields.path);
  return fields;
}

void AppendCsv(const Hit& hit, std::string& out, std::string_view extra) {
  const HitFields f = FieldsOf(hit);
  for (const std::string* field : {&f.catalogue, &f.volume, &f.name, &f.long_name, &f.size, &f.date, &f.time,
                                   &f.type, &f.path}) {
    // Compares addresses, not text, so an empty catalogue name still gets no comma before it.
    if (field != &f.catalogue) out += ',';
    text::AppendCsvField(*field, out);
  }
  if (hit.with_contents) {
    for (const std::string& field : ContentFieldsOf(hit)) {
      out += ',';
      text::AppendCsvField(field, out);
    }
  }
  // Appended as it is, so the caller must pass text that needs no quoting, such as a group number.
  if (!extra.empty()) {
    out += ',';
    out.append(extra);
  }
  out += "\r\n";
}

// Absent text is null; damage and member are "" when there is none.
void AppendJsonContents(const Hit& hit, std::string& out) {
  const std::vector<std::string> fields = ContentFieldsOf(hit);
  // AppendJson has checked that contents is not null.
  const index::IndexEntry& e = *hit.contents;
  // In the order of kContentNames. It tells a missing hash, written as null, from text that is
  // merely empty; image and member are null only without a diskette.
  const bool present[] = {e.crc32.has_value(), e.md5.has_value(), e.sha1.has_value(), e.sha256.has_value(),
                          e.type.has_value(), true, true, hit.diskette != nullptr, hit.diskette != nullptr};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out += ",\"";
    out += kContentNames[i];
    out += "\":";
    if (present[i]) text::AppendJsonString(fields[i], out);
    else out += "null";
  }
  out += e.deleted ? ",\"deleted\":true" : ",\"deleted\":false";
  out += e.hidden() || e.system() ? ",\"hidden\":true" : ",\"hidden\":false";
}

void AppendJson(const Hit& hit, std::string& out, std::string_view extra_name, std::string_view extra) {
  const HitFields f = FieldsOf(hit);
  const std::pair<const char*, const std::string*> text_fields[] = {
      {"catalogue", &f.catalogue}, {"volume", &f.volume}, {"name", &f.name}, {"long_name", &f.long_name}};
  out += '{';
  for (const auto& [key, value] : text_fields) {
    out += '"';
    out += key;
    out += "\":";
    text::AppendJsonString(*value, out);
    out += ',';
  }
  out += "\"size\":";
  // FieldsOf leaves the size empty for a directory alone, so an empty file still shows 0.
  out += f.size.empty() ? "null" : f.size;
  // Date, time and type hold only digits, punctuation and fixed words, so they need no escaping.
  out += ",\"date\":\"" + f.date + "\",\"time\":\"" + f.time + "\",\"type\":\"" + f.type + "\",\"path\":";
  text::AppendJsonString(f.path, out);
  // Each object names its own keys, so the test is on this hit's contents and not on with_contents
  // as in CSV.
  if (hit.contents != nullptr) AppendJsonContents(hit, out);
  if (!extra.empty()) {
    out += ",\"";
    out.append(extra_name);
    out += "\":";
    out.append(extra);
  }
  out += "}\n";
}

}  // namespace

// Writes the digits from the end of the buffer backwards, as their number is not known beforehand.
// The largest value takes 20 digits and 6 commas, which fit in 32.
std::string GroupedNumber(std::uint64_t value) {
  char digits[32];
  char* at = digits + sizeof digits;
  // A comma is written only when another digit follows, so 999 has none and 1234567 becomes
  // 1,234,567. The test for zero comes after a digit is written, so 0 gives `0`.
  for (int in_group = 0;; ++in_group) {
    if (in_group == 3) {
      *--at = ',';
      in_group = 0;
    }
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
    if (value == 0) break;
  }
  return std::string(at, static_cast<std::size_t>(digits + sizeof digits - at));
}

// The result is still in code page 437, so callers convert it before output. With the path,
// SRC\LIB and README.TXT give SRC\LIB\README.TXT; without an extension there is no dot.
std::string ShownName(const Hit& hit, bool with_path) {
  std::string name;
  if (with_path && !hit.path.empty()) {
    name.append(hit.path);
    name += '\\';
  }
  name.append(hit.entry.name);
  if (!hit.entry.extension.empty()) {
    name += '.';
    name.append(hit.entry.extension);
  }
  return name;
}

std::string ShownImage(const index::IndexDiskette& diskette) {
  std::string shown = text::ShownFileName(diskette.image_path);
  if (!diskette.member.empty()) shown += " (" + text::ShownFileName(diskette.member) + ")";
  return shown;
}

std::string HitHeader(HitFormat format, std::string_view extra, bool with_contents) {
  // The other formats have no header, so a caller can append the result without asking.
  if (format != HitFormat::kCsv) return "";
  std::string header = "catalogue,volume,name,long_name,size,date,time,type,path";
  if (with_contents) {
    for (const char* name : kContentNames) {
      header += ',';
      header += name;
    }
  }
  if (!extra.empty()) {
    header += ',';
    header.append(extra);
  }
  return header + "\r\n";
}

void AppendHit(HitFormat format, const Hit& hit, std::string& out, std::string_view extra_name,
               std::string_view extra) {
  // Every format is listed and there is no default, which lets a compiler warn when a new one is
  // added.
  switch (format) {
    case HitFormat::kAligned:
      AppendAligned(hit, out);
      break;
    case HitFormat::kCsv:
      AppendCsv(hit, out, extra);
      break;
    case HitFormat::kJson:
      AppendJson(hit, out, extra_name, extra);
      break;
    case HitFormat::kDat:
    case HitFormat::kDfxml:
    case HitFormat::kSums:
      break;  // whole documents, written by sinks of their own
  }
}

}  // namespace diskcat::find
