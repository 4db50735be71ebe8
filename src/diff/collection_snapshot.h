#pragma once
// A catalogue or an index as diskcat-diff compares them: each diskette by its volume name, with
// its files and directories by path, in UTF-8 whichever it came from. A catalogue gives sizes and
// dates to the minute; an index also the seconds and the files' hashes. An index's images marked
// missing (no longer found where they were scanned) are not in the snapshot.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "index/collection_door.h"

namespace diskcat::diff {

struct SnapshotFile {
  std::string path;  // "NAME.EXT", "DIR\NAME.EXT"; a directory ends with "\"
  bool is_directory = false;
  std::uint64_t size = 0;
  std::string modified;                  // "YYYY-MM-DD HH:MM" or, from an index, "... HH:MM:SS"
  std::string crc32, md5, sha1, sha256;  // lower-case hex, empty when unknown
};

struct SnapshotDiskette {
  std::string name;  // the volume name, without brackets
  std::vector<SnapshotFile> files;
  // Whether the files below the root are there: an index has them, a catalogue when its listing
  // is of the whole tree (DIRCMD=/S, with " Directory of" headings).
  bool whole_tree = true;
};

struct Snapshot {
  std::string shown;
  bool from_index = false;
  std::vector<SnapshotDiskette> diskettes;
};

// Reads the whole of `file`. A line of a catalogue that is no listing line is said on `errors`
// ("PROGRAM: FILE:LINE: ...") and passed over. Throws CatalogueError or IndexError.
Snapshot ReadSnapshot(index::CollectionFile& file, const char* program, std::FILE* errors);

}  // namespace diskcat::diff
