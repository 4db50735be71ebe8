#pragma once
// The read side of a collection index, for every program that reads one where it reads a
// catalogue. The file is opened read-only and never changed (no lock is taken, nothing is
// migrated); it is refused as the writer refuses it: not a diskcat index, a newer schema, damaged.
//
//   IndexReader reader("box.db");                 // throws IndexError
//   for (IndexDiskette d; reader.NextDiskette(d);)
//     for (IndexEntry e; reader.NextEntry(e);) ...  // the entries of `d`
//
// Diskettes come in catalogue order (by image path, then archive member) and the entries of each
// in its listing's order, one row at a time from prepared statements: memory stays the same however
// large the index. Everything is read in one snapshot, so a scan writing meanwhile is not seen
// half-way. Text is UTF-8, as the index holds it; a failure while stepping throws IndexError.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index/sqlite_database.h"

namespace diskcat::index {

// One image catalogued under a volume name (catalogued, renamed, or an identical copy of one
// already catalogued). The file system fields are empty when `has_file_system` is false.
struct IndexDiskette {
  std::int64_t image_id = 0;
  std::string image_path, member;  // member: "" for an image that is a file of its own
  std::string volume_name;         // the name it is catalogued under
  std::string listing;             // its catalogue block's lines after the name
  std::string outcome;             // as the scan's report names it
  std::string sectors_sha256;
  bool missing = false;            // no longer found where it was scanned
  bool has_file_system = false;
  std::optional<std::string> label, serial;
  std::string file_system;         // "FAT12", ...
  std::uint64_t bytes_used = 0, bytes_free = 0, unreadable_count = 0;
  std::string unreadable_sectors;  // "2880-2889,2901"
};

// One directory entry, hidden, system, label, "."/".." and deleted ones included.
struct IndexEntry {
  static constexpr std::uint8_t kHidden = 0x02, kSystem = 0x04;

  std::int64_t id = 0;

  std::string directory;   // "\" or "\GAMES\DOOM"
  std::string short_name;  // "HELLO.TXT"
  std::optional<std::string> long_name;
  std::uint8_t attributes = 0;
  bool is_directory = false, is_volume_label = false, deleted = false, recovered = false;
  std::uint64_t size = 0;
  std::optional<std::string> modified;  // "YYYY-MM-DD HH:MM:SS"; none for an impossible date
  std::optional<std::string> crc32, md5, sha1, sha256, type;  // lower-case hex; files only
  std::string damaged_sectors, chain_faults;                   // "" when sound

  bool hidden() const { return (attributes & kHidden) != 0; }
  bool system() const { return (attributes & kSystem) != 0; }
  bool damaged() const { return !damaged_sectors.empty() || !chain_faults.empty(); }
};

class IndexReader {
 public:
  // Opens the index at `path`. Throws IndexError with the reason (as the writer words it).
  explicit IndexReader(const std::string& path);
  ~IndexReader();
  IndexReader(const IndexReader&) = delete;
  IndexReader& operator=(const IndexReader&) = delete;

  // Whether an entry may be wanted, by its short and long name ("" for none), asked inside SQLite
  // as NextListedEntry steps: the entries it turns down cost no step of their own. Set before the
  // first NextDiskette; it must not throw.
  using NameFilter = std::function<bool(std::string_view short_name, std::string_view long_name)>;
  void FilterNames(NameFilter filter);

  // The first image of every run of `every` in catalogue order, by path and member: the starts of
  // parts of one index, of `every` diskettes at most, read side by side, each through a reader of
  // its own (and in a snapshot of its own). None for an index of no image.
  using DisketteKey = std::pair<std::string, std::string>;
  std::vector<DisketteKey> DisketteStarts(std::uint64_t every);
  // Only the diskettes from `first` on, up to `end` (none: to the last) and without it. Set before
  // the first NextDiskette, and again after the last of a part, to read the next one.
  void LimitDiskettes(const DisketteKey& first, const std::optional<DisketteKey>& end);

  // The next diskette into `diskette` (its strings reused); false after the last.
  bool NextDiskette(IndexDiskette& diskette);
  // The next entry of the diskette NextDiskette gave last; false after its last.
  bool NextEntry(IndexEntry& entry);
  // The same without the hashes, type and damage (left as they were), for a search that looks at
  // names first: several times faster. ReadContents then adds them to an entry it keeps.
  // Use one of the two for a diskette, not both.
  bool NextListedEntry(IndexEntry& entry);
  void ReadContents(IndexEntry& entry);
  // The packed short and long names of every entry of the diskette NextDiskette gave last (see
  // entry_names.h), valid until the next call; none when the index does not hold them (an older
  // schema, or a diskette with no file system). A search by name reads them first, and the
  // entries only of a diskette where some name matches.
  std::optional<std::string_view> EntryNames();

 private:
  bool Step(Statement& statement, bool& open);
  static void ReadListed(const Statement& row, IndexEntry& entry);
  static void ReadContentsFrom(const Statement& row, int first, IndexEntry& entry);

  static void CallNameFilter(sqlite3_context* context, int count, sqlite3_value** values);

  NameFilter name_filter_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Statement> diskettes_, entries_, listed_, contents_, names_;
  std::int64_t image_id_ = 0;
  bool entries_open_ = false, listed_open_ = false;
};

}  // namespace diskcat::index
