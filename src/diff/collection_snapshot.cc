/*
 * Reads a catalogue or an index into one common form, so that the comparison need not know which
 * it was given. Catalogue lines arrive as a flat stream: a volume line opens a diskette and the
 * entries after it are added to the last one opened. An index is read as diskettes with their
 * entries nested inside. Both ways drop dot entries and build paths of the same shape, because
 * files are later matched by path.
 */
#include "diff/collection_snapshot.h"

#include <cstdio>

#include "catalogue/catalogue_reader.h"
#include "text/code_page_437.h"

namespace diskcat::diff {
namespace {

std::string TwoDigits(int value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", value);
  return digits;
}

// The two-digit padding keeps the date at a fixed width: 4 March 1995 at 9:05 gives "1995-03-04
// 09:05", 16 characters with a four-digit year. The comparison cuts an index's longer time to
// those 16 characters.
std::string DateOf(const catalogue::EntryFields& entry) {
  return std::to_string(entry.year) + "-" + TwoDigits(entry.month) + "-" + TwoDigits(entry.day) + " " +
         TwoDigits(entry.hour) + ":" + TwoDigits(entry.minute);
}

SnapshotFile CatalogueFile(const catalogue::EntryFields& entry, const std::string& directory) {
  SnapshotFile file;
  // Directory "DOS", name "EDIT" and extension "COM" give "DOS\EDIT.COM"; an empty directory means
  // the root and adds no prefix.
  std::string path = directory.empty() ? "" : directory + "\\";
  path.append(entry.name);
  if (!entry.extension.empty()) path.append(".").append(entry.extension);
  if (entry.is_directory) path.append("\\");
  file.path = text::Cp437ToUtf8(path);
  file.is_directory = entry.is_directory;
  file.size = entry.size;
  file.modified = DateOf(entry);
  return file;
}

void ReadCatalogue(catalogue::NamedCatalogue& named, Snapshot& snapshot, const char* program, std::FILE* errors) {
  catalogue::CatalogueReader reader = named.regular() ? catalogue::CatalogueReader(named.fd(), named.end())
                                                      : catalogue::CatalogueReader(named.fd());
  catalogue::CatalogueLine line;
  while (reader.Next(line)) {
    switch (line.kind) {
      case catalogue::LineKind::kVolume:
        // A diskette starts as a root listing; the first directory heading after it raises
        // whole_tree.
        snapshot.diskettes.push_back({text::Cp437ToUtf8(catalogue::VolumeNameOf(line.text)), {}, false});
        break;
      case catalogue::LineKind::kDirectoryHeading:
        snapshot.diskettes.back().whole_tree = true;
        break;
      case catalogue::LineKind::kEntry:
        // back() needs a diskette already opened, so this relies on a volume line coming before
        // the entries.
        if (!line.entry.IsDotEntry()) snapshot.diskettes.back().files.push_back(CatalogueFile(line.entry, reader.path()));
        break;
      case catalogue::LineKind::kUnreadable:
        std::fprintf(errors, "%s: %s:%ju: not a listing line, passed over\n", program, named.shown.c_str(),
                     static_cast<std::uintmax_t>(line.number));
        break;
      default:
        break;
    }
  }
}

SnapshotFile IndexFile(const index::IndexEntry& entry) {
  SnapshotFile file;
  // An index directory starts with a backslash, which a catalogue path lacks: "\" becomes no
  // prefix and "\DOS" becomes "DOS\".
  file.path = (entry.directory == "\\" ? "" : entry.directory.substr(1) + "\\") + entry.short_name +
              (entry.is_directory ? "\\" : "");
  file.is_directory = entry.is_directory;
  file.size = entry.size;
  file.modified = entry.modified.value_or("");
  file.crc32 = entry.crc32.value_or("");
  file.md5 = entry.md5.value_or("");
  file.sha1 = entry.sha1.value_or("");
  file.sha256 = entry.sha256.value_or("");
  return file;
}

bool IsDotEntry(const index::IndexEntry& entry) {
  return entry.is_directory && (entry.short_name == "." || entry.short_name == "..");
}

void ReadIndex(index::IndexReader& reader, Snapshot& snapshot) {
  for (index::IndexDiskette diskette; reader.NextDiskette(diskette);) {
    // An image no longer found where it was scanned is no longer in the collection.
    if (diskette.missing) continue;
    // The reference stays valid because no diskette is appended while this one's entries are read.
    SnapshotDiskette& into = snapshot.diskettes.emplace_back();
    into.name = diskette.volume_name;
    // What a catalogue lists: neither deleted entries nor the volume label.
    for (index::IndexEntry entry; reader.NextEntry(entry);) {
      if (entry.deleted || entry.is_volume_label || IsDotEntry(entry)) continue;
      into.files.push_back(IndexFile(entry));
    }
  }
}

}  // namespace

Snapshot ReadSnapshot(index::CollectionFile& file, const char* program, std::FILE* errors) {
  Snapshot snapshot;
  snapshot.shown = file.shown;
  snapshot.from_index = file.is_index();
  if (file.is_index()) ReadIndex(*file.index, snapshot);
  else ReadCatalogue(*file.catalogue, snapshot, program, errors);
  return snapshot;
}

}  // namespace diskcat::diff
