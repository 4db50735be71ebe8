/*
 * Builds the whole report page as one string. ReportPage joins the fixed pieces of head, style and
 * script with two views of the collection: Heading's totals as markup, and ReportData's JSON,
 * which the page's script reads. The JSON is put together by the Append functions, each adding to
 * the end of the same string, so the order of the calls is the order of the output. Text from the
 * collection has to pass through the escaping that fits its place: AppendHtmlText in markup,
 * AppendScriptJsonString in the data.
 */
#include "report/report_page.h"

#include <cstdio>

#include "report/page_assets.h"
#include "report/report_duplicates.h"
#include "report/report_glance.h"
#include "report/web_text.h"
#include "cli/version.h"
#include "text/code_page_437.h"
#include "text/json_string.h"

namespace diskcat::report {
namespace {

// Zero padding keeps the parts at fixed places, so these texts sort by time as plain strings: 9
// March 1987, 8:05 gives "1987-03-09 08:05". snprintf cuts off a longer text at the buffer's end.
std::string DateTimeText(const ReportEntry& entry) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", entry.year, entry.month, entry.day, entry.hour,
                entry.minute);
  return text;
}

// What an index knows of an entry, as {"d": damage, "t": type, "c", "m", "s", "h": CRC32, MD5,
// SHA-1, SHA-256}, each only when known.
void AppendContents(const EntryContents& contents, std::string& out) {
  // Pointers into `contents`, so that no hash is copied; they are used only within this call.
  const std::pair<const char*, const std::string*> fields[] = {{"d", &contents.damage}, {"t", &contents.type},
                                                               {"c", &contents.crc32},  {"m", &contents.md5},
                                                               {"s", &contents.sha1},   {"h", &contents.sha256}};
  // The leading comma is right because this object is the sixth element of the array AppendEntry
  // has begun. With nothing known it is still written, as {}.
  out += ",{";
  bool first = true;
  for (const auto& [name, value] : fields) {
    if (value->empty()) continue;
    // `first` falls only once a field has been written, so skipped fields leave no stray comma:
    // with just a type and a CRC32 the object has "t", then a comma and "c".
    out += first ? "\"" : ",\"";
    out += name;
    out += "\":";
    text::AppendScriptJsonString(*value, out);
    first = false;
  }
  out += '}';
}

// An entry is an array without keys, to be read by position: directory number, name, long name,
// size, date, and for an index the contents. A file might give [0,"README.TXT","",1024,"1987-03-09
// 08:05"]. A change of order here must be made in the page's script too.
void AppendEntry(const ReportEntry& entry, bool from_index, std::string& out) {
  out += '[' + std::to_string(entry.directory) + ',';
  text::AppendScriptJsonString(text::Cp437ToUtf8(entry.name), out);
  out += ',';
  text::AppendScriptJsonString(text::Cp437ToUtf8(entry.long_name), out);
  // A directory has -1 in place of a size, which keeps it apart from an empty file with 0. The
  // date needs no escaping, being made of digits, hyphens, a space and colons.
  out += ',' + (entry.is_directory ? std::string("-1") : std::to_string(entry.size)) + ",\"" + DateTimeText(entry) + '"';
  if (from_index) AppendContents(entry.contents, out);
  out += ']';
}

// Writes the texts as they are, without the conversion from code page 437 that names and volumes
// get. An empty list gives [].
void AppendTexts(const std::vector<std::string>& texts, std::string& out) {
  out += '[';
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k > 0) out += ',';
    text::AppendScriptJsonString(texts[k], out);
  }
  out += ']';
}

// Where an index's diskette is and what its boot sector says: {"images", "copies", "serial", "fs"}.
void AppendAbout(const ReportDiskette& diskette, std::string& out) {
  // Begins with a comma because it continues the object that AppendDiskette has open, and must
  // come before that object's closing brace.
  out += ",\"i\":{\"images\":";
  AppendTexts(diskette.images, out);
  out += ",\"copies\":";
  AppendTexts(diskette.copies, out);
  out += ",\"serial\":";
  text::AppendScriptJsonString(diskette.serial, out);
  out += ",\"fs\":";
  text::AppendScriptJsonString(diskette.file_system, out);
  out += '}';
}

// Free space and damaged files are null when not known, so that 0 can mean a full or an undamaged
// diskette. `from_index` decides both the sixth element of the entries and the "i" object, so the
// two appear together.
void AppendDiskette(const ReportDiskette& diskette, std::string& out) {
  const catalogue::DisketteTally& tally = diskette.tally;
  out += "{\"c\":" + std::to_string(diskette.catalogue) + ",\"v\":";
  text::AppendScriptJsonString(text::Cp437ToUtf8(diskette.volume), out);
  out += ",\"files\":" + std::to_string(tally.files) + ",\"dirs\":" + std::to_string(tally.directories) +
         ",\"bytes\":" + std::to_string(tally.bytes()) +
         ",\"free\":" + (tally.free_bytes ? std::to_string(*tally.free_bytes) : std::string("null")) +
         ",\"damaged\":" + (diskette.damaged_files ? std::to_string(*diskette.damaged_files) : std::string("null")) +
         ",\"p\":[";
  for (std::size_t k = 0; k < diskette.directories.size(); ++k) {
    if (k > 0) out += ',';
    text::AppendScriptJsonString(text::Cp437ToUtf8(diskette.directories[k]), out);
  }
  out += "],\"e\":[";
  for (std::size_t k = 0; k < diskette.entries.size(); ++k) {
    if (k > 0) out += ',';
    AppendEntry(diskette.entries[k], diskette.from_index, out);
  }
  out += ']';
  if (diskette.from_index) AppendAbout(diskette, out);
  out += '}';
}

// Puts commas between groups of three digits, from the right, so that an insertion does not shift
// the places still to come: 1234567 becomes 1234,567 and then 1,234,567. Stopping at three digits
// or fewer keeps a comma from the front of 123.
std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// The totals and the catalogues' names in the page itself, readable before any script runs.
std::string Heading(const ReportCollection& collection) {
  std::uint64_t files = 0, directories = 0, bytes = 0;
  for (const ReportDiskette& diskette : collection.diskettes) {
    files += diskette.tally.files;
    directories += diskette.tally.directories;
    bytes += diskette.tally.bytes();
  }
  std::string out = "<p id=\"totals\"><span id=\"total-diskettes\">" + Grouped(collection.diskettes.size()) +
                    "</span> diskettes, <span id=\"total-files\">" + Grouped(files) +
                    "</span> files in <span id=\"total-dirs\">" + Grouped(directories) +
                    "</span> directories, <span id=\"total-bytes\">" + Grouped(bytes) + "</span> bytes</p>\n";
  out += "<p id=\"catalogues\">From ";
  for (std::size_t k = 0; k < collection.catalogues.size(); ++k) {
    if (k > 0) out += ", ";
    out += "<span class=\"catalogue\">";
    // These names become markup here and are escaped for HTML; ReportData writes the same names as
    // JSON strings.
    AppendHtmlText(collection.catalogues[k], out);
    out += "</span>";
  }
  out += "</p>\n";
  return out;
}

// Years and kinds are written as [value, count] pairs in the order `glance` has them, and the
// tenths as bare counts whose position tells which tenth is meant.
std::string GlanceData(const Glance& glance) {
  std::string out = "{\"years\":[";
  for (std::size_t k = 0; k < glance.files_by_year.size(); ++k) {
    if (k > 0) out += ',';
    out += '[' + std::to_string(glance.files_by_year[k].first) + ',' + std::to_string(glance.files_by_year[k].second) + ']';
  }
  out += std::string("],\"kindsAreTypes\":") + (glance.kinds_are_types ? "true" : "false") + ",\"kinds\":[";
  for (std::size_t k = 0; k < glance.kinds.size(); ++k) {
    out += k > 0 ? ",[" : "[";
    // Kinds that are types go out unchanged, as the types in AppendContents do; other kinds are
    // converted from code page 437 first.
    text::AppendScriptJsonString(glance.kinds_are_types ? glance.kinds[k].first : text::Cp437ToUtf8(glance.kinds[k].first), out);
    out += ',' + std::to_string(glance.kinds[k].second) + ']';
  }
  out += "],\"tenths\":[";
  for (std::size_t k = 0; k < glance.diskettes_by_tenth_used.size(); ++k) {
    if (k > 0) out += ',';
    out += std::to_string(glance.diskettes_by_tenth_used[k]);
  }
  out += "],\"fullnessUnknown\":" + std::to_string(glance.fullness_unknown) +
         ",\"damaged\":" + std::to_string(glance.damaged) + ",\"undamaged\":" + std::to_string(glance.undamaged) +
         ",\"damageUnknown\":" + std::to_string(glance.damage_unknown) + '}';
  return out;
}

}  // namespace

// Diskettes and their entries keep the collection's order, and an empty collection still gives
// every key, with empty arrays for the lists.
std::string ReportData(const ReportCollection& collection) {
  std::string out = "{\"catalogues\":[";
  for (std::size_t k = 0; k < collection.catalogues.size(); ++k) {
    if (k > 0) out += ',';
    text::AppendScriptJsonString(collection.catalogues[k], out);
  }
  out += "],\"diskettes\":[\n";
  for (std::size_t k = 0; k < collection.diskettes.size(); ++k) {
    if (k > 0) out += ",\n";
    AppendDiskette(collection.diskettes[k], out);
  }
  out += "],\n\"duplicates\":[";
  // Each group becomes an array of [diskette, entry] number pairs, so a file found in two places
  // might read [[0,4],[2,1]]. Names are not repeated here.
  const std::vector<std::vector<DuplicatePlace>> groups = DuplicateGroupsOf(collection);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    out += g > 0 ? ",[" : "[";
    for (std::size_t k = 0; k < groups[g].size(); ++k) {
      if (k > 0) out += ',';
      out += '[' + std::to_string(groups[g][k].diskette) + ',' + std::to_string(groups[g][k].entry) + ']';
    }
    out += ']';
  }
  out += "],\n\"glance\":" + GlanceData(GlanceOf(collection)) + '}';
  return out;
}

// The data element stands before the script element because a browser runs an inline script as
// soon as it reaches it, and the data must be in the document by then.
std::string ReportPage(const ReportCollection& collection) {
  std::string page = kPageHead;
  page += "<meta name=\"generator\" content=\"diskcat-report ";
  page += cli::kVersion;
  page += "\">\n";
  page += kPageStyle;
  page += kPageBodyStart;
  page += Heading(collection);
  page += kPageBodyMiddle;
  // A browser ends a script element at the first closing script tag, even within a JSON string, so
  // texts in the data must go through AppendScriptJsonString.
  page += "<script type=\"application/json\" id=\"collection-data\">";
  page += ReportData(collection);
  page += "</script>\n<script>\n";
  page += kPictureScript;
  page += kPageScript;
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace diskcat::report
