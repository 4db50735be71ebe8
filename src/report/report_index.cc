/*
 * Turns an index's diskettes into the report's. For each one the listing first builds the
 * directories and entries through TakeListing, and TakeContents then adds the index's knowledge of
 * each file to the entry with the same directory and short name. A diskette with the same sector
 * hash as an earlier one of this index is only noted there as a copy. The reader is a single
 * stream: a diskette's entries have to be taken before the next diskette is asked for.
 */
#include "report/report_index.h"

#include <unordered_map>

#include "text/code_page_437.h"

namespace diskcat::report {
namespace {

std::string ImageText(const index::IndexDiskette& diskette) {
  return diskette.member.empty() ? diskette.image_path : diskette.image_path + " (" + diskette.member + ")";
}

// "\GAMES\DOOM" as a listing's heading names it: "GAMES\DOOM"; the root is "".
std::string ListingPathOf(const std::string& directory) {
  // A lone backslash gives the root, and so does a path that does not start with one.
  return directory.size() > 1 && directory.front() == '\\' ? directory.substr(1) : std::string();
}

// The zero byte keeps the two parts apart: directory A with name BC and directory AB with name C
// would otherwise share a key.
std::string KeyOf(const std::string& utf8_directory, const std::string& utf8_name) {
  return utf8_directory + '\0' + utf8_name;
}

// Damaged sectors "5" with a chain fault "x" give "sectors 5; x"; a fault alone gives "x" without
// the separator. An empty result means whole, and TakeContents counts by that.
std::string DamageOf(const index::IndexEntry& entry) {
  std::string damage;
  if (!entry.damaged_sectors.empty()) damage = "sectors " + entry.damaged_sectors;
  if (!entry.chain_faults.empty()) damage += (damage.empty() ? "" : "; ") + entry.chain_faults;
  return damage;
}

// The index's entries onto the ones the listing gave, by directory and short name.
void TakeContents(index::IndexReader& reader, ReportDiskette& diskette) {
  std::unordered_map<std::string, std::size_t> entry_of_key;
  for (std::size_t k = 0; k < diskette.entries.size(); ++k) {
    const ReportEntry& entry = diskette.entries[k];
    // The listing's names are in code page 437 and the index's in UTF-8, so they are converted
    // before being compared. If a key occurs twice, the first entry keeps it.
    entry_of_key.try_emplace(KeyOf(text::Cp437ToUtf8(diskette.directories[entry.directory]), text::Cp437ToUtf8(entry.name)), k);
  }
  std::uint64_t damaged = 0;
  for (index::IndexEntry entry; reader.NextEntry(entry);) {
    // A deleted file may have the same name as a live one, whose contents it must not overwrite.
    if (entry.deleted || entry.is_volume_label || entry.is_directory) continue;
    const auto at = entry_of_key.find(KeyOf(ListingPathOf(entry.directory), entry.short_name));
    // An index entry that the listing does not show is passed over, and its damage is not counted.
    if (at == entry_of_key.end()) continue;
    EntryContents& contents = diskette.entries[at->second].contents;
    contents.damage = DamageOf(entry);
    contents.type = entry.type.value_or("");
    contents.crc32 = entry.crc32.value_or("");
    contents.md5 = entry.md5.value_or("");
    contents.sha1 = entry.sha1.value_or("");
    contents.sha256 = entry.sha256.value_or("");
    if (!contents.damage.empty()) ++damaged;
  }
  // Set even when 0, which marks the damage as known.
  diskette.damaged_files = damaged;
}

}  // namespace

bool ReadIndex(index::IndexReader& reader, const std::string& shown, std::uint32_t catalogue,
               ReportCollection& collection, std::FILE* errors) {
  // Lives for one call, so identical diskettes in two index files are both kept.
  std::unordered_map<std::string, std::size_t> diskette_of_sectors;
  try {
    for (index::IndexDiskette found; reader.NextDiskette(found);) {
      // A diskette without a sector hash cannot be compared and is kept as one of its own.
      if (!found.sectors_sha256.empty()) {
        // The size is the position this diskette gets from push_back below, provided nothing else
        // is added in between. A position stays right when the list grows; a pointer would not.
        const auto [at, added] = diskette_of_sectors.try_emplace(found.sectors_sha256, collection.diskettes.size());
        if (!added) {
          collection.diskettes[at->second].copies.push_back(ImageText(found));
          continue;
        }
      }
      // Built apart and added only when complete, so an error while reading its entries leaves no
      // half-filled diskette in the collection. Those added earlier stay.
      ReportDiskette diskette;
      diskette.catalogue = catalogue;
      diskette.volume = text::Utf8ToCp437(found.volume_name, '?');  // the index holds UTF-8
      TakeListing(found.listing, diskette);
      diskette.from_index = true;
      diskette.images.push_back(ImageText(found));
      diskette.serial = found.serial.value_or("");
      diskette.file_system = found.file_system;
      // Has to follow TakeListing, since it fills entries that already exist and adds none.
      TakeContents(reader, diskette);
      collection.diskettes.push_back(std::move(diskette));
    }
  } catch (const index::IndexError& failure) {
    std::fprintf(errors, "diskcat-report: %s: %s\n", shown.c_str(), failure.what());
    return false;
  }
  return true;
}

}  // namespace diskcat::report
