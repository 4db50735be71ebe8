#pragma once
// The collection as the report shows it: every diskette of the catalogues read, with its
// directories, its entries and its totals, names still in code page 437.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/diskette_tally.h"

namespace diskcat::report {

// What only an index knows of an entry: empty (and not damaged) for one read from a catalogue.
struct EntryContents {
  std::string damage;  // the damaged sectors and chain faults, as the index words them; "" when whole
  std::string type;    // libmagic's text
  std::string crc32, md5, sha1, sha256;
};

struct ReportEntry {
  std::uint32_t directory;  // index into the diskette's directories
  std::string name;         // NAME.EXT, or NAME without an extension
  std::string long_name;    // empty when there is none
  bool is_directory;
  std::uint64_t size;
  int year, month, day, hour, minute;
  EntryContents contents;
};

struct ReportDiskette {
  std::uint32_t catalogue;               // index into the collection's catalogues
  std::string volume;                    // the name inside the brackets
  std::vector<std::string> directories;  // paths as in the headings; the root, "", first
  std::vector<ReportEntry> entries;      // in the listing's order, without "." and ".."
  catalogue::DisketteTally tally;
  std::optional<std::uint64_t> damaged_files;  // known only from an index
  // From an index only (UTF-8): where the diskette's image is and its identical copies are, and
  // what its boot sector says.
  bool from_index = false;
  std::vector<std::string> images, copies;
  std::string serial, file_system;
};

struct ReportCollection {
  std::vector<std::string> catalogues;  // file names as shown (UTF-8, no control characters)
  std::vector<ReportDiskette> diskettes;
};

// The lines of a catalogue block after its volume line (CR LF or LF) into `diskette`.
void TakeListing(std::string_view listing, ReportDiskette& diskette);

// Reads each catalogue or collection index (told by its content) ("-": standard input) through the catalogue reader. Lines that cannot be
// read are reported on `errors` and skipped. False when a catalogue could not be opened or is no
// catalogue (reported): the report is then not written.
bool ReadCollection(const std::vector<std::string>& files, ReportCollection& collection, std::FILE* errors);

}  // namespace diskcat::report
