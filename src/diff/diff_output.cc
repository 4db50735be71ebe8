/*
 * Writes a finished comparison as text, CSV or JSON, each built whole in a string and returned.
 * The comparison holds pointers to files in the two snapshots, so both must still exist when these
 * functions run. Each format passes names through its own escaping: shown file names for text,
 * quoted fields for CSV and string literals for JSON. Text and CSV give the diskettes gone first,
 * then those changed, then those added.
 */
#include "diff/diff_output.h"

#include "text/csv_field.h"
#include "text/json_string.h"
#include "text/shown_file_name.h"

namespace diskcat::diff {
namespace {

std::string Shown(const std::string& name) { return text::ShownFileName(name); }

std::string Volume(const std::string& name) { return "[" + Shown(name) + "]"; }

// What changed in a file, as "(size 10 -> 12, 1995-03-04 10:00 -> 1996-01-02 11:30)".
std::string WhatChanged(const FileChange& change) {
  const SnapshotFile &before = *change.old_file, &after = *change.new_file;
  std::string parts;
  const auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
  // Tested before by_hash because the comparison also sets by_hash when a file became a directory
  // or the reverse; in the other order such a change would read as "bytes".
  if (before.is_directory != after.is_directory) add(after.is_directory ? "now a directory" : "now a file");
  else if (change.by_hash) add("bytes");
  if (before.size != after.size) add("size " + std::to_string(before.size) + " -> " + std::to_string(after.size));
  // Compares the whole strings, so with a catalogue on one side and an index on the other, "10:00
  // -> 10:00:30" can appear beside a change found by hash or size.
  if (before.modified != after.modified) add(before.modified + " -> " + after.modified);
  return parts.empty() ? "" : " (" + parts + ")";
}

// Appends one record to out, with commas between fields and the CR LF ending that RFC 4180 gives.
// The number of fields is not checked: each caller passes seven, to match the header.
void CsvRecord(std::initializer_list<std::string> fields, std::string& out) {
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) out.push_back(',');
    text::AppendCsvField(field, out);
    first = false;
  }
  out.append("\r\n");
}

std::string JsonNames(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + text::JsonString(names[i]);
  return out + "]";
}

std::string JsonFile(const SnapshotFile& file) {
  std::string out = "{\"path\":" + text::JsonString(file.path) + ",\"directory\":" +
                    (file.is_directory ? "true" : "false") + ",\"size\":" + std::to_string(file.size) +
                    ",\"modified\":" + text::JsonString(file.modified);
  // Left out when unknown, rather than written empty. The other hashes are not written, so two
  // files can be reported with differing bytes and show no hash here.
  if (!file.sha256.empty()) out += ",\"sha256\":" + text::JsonString(file.sha256);
  return out + "}";
}

std::string JsonFiles(const std::vector<const SnapshotFile*>& files) {
  std::string out = "[";
  for (std::size_t i = 0; i < files.size(); ++i) out += (i ? "," : "") + JsonFile(*files[i]);
  return out + "]";
}

}  // namespace

std::string DiffText(const CollectionDiff& diff) {
  std::string out;
  for (const std::string& name : diff.gone) out += "- " + Volume(name) + "\n";
  for (const DisketteChange& change : diff.changed) {
    out += "~ " + Volume(change.name) + "\n";
    for (const SnapshotFile* file : change.gone) out += "  - " + Shown(file->path) + "\n";
    for (const SnapshotFile* file : change.came) out += "  + " + Shown(file->path) + "\n";
    for (const FileChange& file : change.changed) out += "  ~ " + Shown(file.old_file->path) + WhatChanged(file) + "\n";
  }
  for (const std::string& name : diff.added) out += "+ " + Volume(name) + "\n";
  // These totals count diskettes, not files, and are written even when nothing changed.
  out += std::to_string(diff.added.size()) + " added, " + std::to_string(diff.gone.size()) + " gone, " +
         std::to_string(diff.changed.size()) + " changed, " + std::to_string(diff.unchanged) + " unchanged" +
         " (diskettes)\n";
  return out;
}

std::string DiffCsv(const CollectionDiff& diff) {
  std::string out;
  CsvRecord({"change", "volume", "path", "old_size", "new_size", "old_modified", "new_modified"}, out);
  // The empty fields keep the columns in line: a diskette's record has no path, sizes or dates.
  for (const std::string& name : diff.gone) CsvRecord({"diskette gone", name, "", "", "", "", ""}, out);
  for (const DisketteChange& change : diff.changed) {
    for (const SnapshotFile* file : change.gone) {
      // A file that went fills the old columns and one that came fills the new ones, so the empty
      // side tells which collection lacks it.
      CsvRecord({"file gone", change.name, file->path, std::to_string(file->size), "", file->modified, ""}, out);
    }
    for (const SnapshotFile* file : change.came) {
      CsvRecord({"file came", change.name, file->path, "", std::to_string(file->size), "", file->modified}, out);
    }
    for (const FileChange& file : change.changed) {
      // Old and new files were matched by path, so the old path serves for both.
      CsvRecord({"file changed", change.name, file.old_file->path, std::to_string(file.old_file->size),
                 std::to_string(file.new_file->size), file.old_file->modified, file.new_file->modified},
                out);
    }
  }
  for (const std::string& name : diff.added) CsvRecord({"diskette added", name, "", "", "", "", ""}, out);
  return out;
}

std::string DiffJson(const CollectionDiff& diff) {
  std::string out = "{\"same\":" + std::string(diff.same() ? "true" : "false") + ",\"added\":" + JsonNames(diff.added) +
                    ",\"gone\":" + JsonNames(diff.gone) + ",\"unchanged\":" + std::to_string(diff.unchanged) +
                    ",\"changed\":[";
  for (std::size_t i = 0; i < diff.changed.size(); ++i) {
    const DisketteChange& change = diff.changed[i];
    // The std::string is needed because two plain character literals cannot be joined with +.
    out += std::string(i ? "," : "") + "{\"volume\":" + text::JsonString(change.name) +
           ",\"files_gone\":" + JsonFiles(change.gone) + ",\"files_came\":" + JsonFiles(change.came) +
           ",\"files_changed\":[";
    for (std::size_t f = 0; f < change.changed.size(); ++f) {
      const FileChange& file = change.changed[f];
      out += std::string(f ? "," : "") + "{\"old\":" + JsonFile(*file.old_file) + ",\"new\":" + JsonFile(*file.new_file) +
             ",\"bytes_differ\":" + (file.by_hash ? "true" : "false") + "}";
    }
    out += "]}";
  }
  // Closes the list of changed diskettes and then the outer object, which is a single line of
  // JSON.
  return out + "]}\n";
}

}  // namespace diskcat::diff
