/*
 * Reads a list of files into one collection, going on after a file that fails and telling at the
 * end whether all were read. Each opened file goes to ReadIndex or to ReadCatalogue. Either way
 * the listing's lines pass through a DisketteBuilder, which feeds the tally and turns entry lines
 * into entries of the directory last entered. A catalogue's volume line starts a new diskette and
 * a new builder, while an index hands over one diskette's listing at a time through TakeListing.
 */
#include "report/report_collection.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "catalogue/catalogue_reader.h"
#include "catalogue/listing_lines.h"
#include "index/collection_door.h"
#include "report/report_index.h"

namespace diskcat::report {
namespace {

// Keeps a reference to the diskette it fills, so it must not be used once that diskette has moved.
// The diskette must come without directories, because the ids given out here are positions in its
// directory list.
class DisketteBuilder {
 public:
  // Entering the root first gives it index 0, and entries that come before any heading land there.
  explicit DisketteBuilder(ReportDiskette& diskette) : diskette_(diskette) { EnterDirectory(""); }

  // The tally sees each line given, "." and ".." included, before those two are left out of the
  // entries. A heading changes the directory for the entries after it and adds no entry itself.
  void Take(const catalogue::CatalogueLine& line) {
    diskette_.tally.Take(line);
    if (line.kind == catalogue::LineKind::kDirectoryHeading) EnterDirectory(catalogue::DirectoryPathOf(line.text));
    if (line.kind != catalogue::LineKind::kEntry || line.entry.IsDotEntry()) return;
    const catalogue::EntryFields& fields = line.entry;
    // The values follow the order of ReportEntry's fields, so a change there must be made here
    // too. The contents start empty; TakeContents fills them for an index.
    ReportEntry entry{directory_, std::string(fields.name), std::string(fields.long_name), fields.is_directory,
                      fields.size, fields.year, fields.month, fields.day, fields.hour, fields.minute, {}};
    if (!fields.extension.empty()) {
      entry.name += '.';
      entry.name.append(fields.extension);
    }
    diskette_.entries.push_back(std::move(entry));
  }

 private:
  // A heading seen twice (a damaged listing) still names one directory.
  void EnterDirectory(std::string_view path) {
    // The id offered is the next free position and counts only if the path is new: after the root
    // (0), the headings GAMES, UTIL, GAMES give 1, 2 and 1 again.
    auto [at, added] = directory_ids_.try_emplace(std::string(path), diskette_.directories.size());
    if (added) diskette_.directories.emplace_back(path);
    directory_ = static_cast<std::uint32_t>(at->second);
  }

  ReportDiskette& diskette_;
  std::unordered_map<std::string, std::size_t> directory_ids_;
  std::uint32_t directory_ = 0;
};

// `end` limits a regular file to the bytes the door allows; a pipe is read to its end.
bool ReadCatalogue(int fd, std::optional<std::uint64_t> end, const std::string& shown, std::uint32_t index,
                   ReportCollection& collection, std::FILE* errors) {
  // Empty until the first volume line; other readable lines before that are dropped.
  std::optional<DisketteBuilder> builder;
  try {
    catalogue::CatalogueReader reader = end ? catalogue::CatalogueReader(fd, *end) : catalogue::CatalogueReader(fd);
    for (catalogue::CatalogueLine line; reader.Next(line);) {
      if (line.kind == catalogue::LineKind::kVolume) {
        // Growing the list may move the diskettes, which leaves the previous builder's reference
        // dangling. No line may go to a builder between here and the emplace below, which replaces
        // it.
        ReportDiskette& diskette = collection.diskettes.emplace_back();
        diskette.catalogue = index;
        diskette.volume = catalogue::VolumeNameOf(line.text);
        builder.emplace(collection.diskettes.back());
      } else if (line.kind == catalogue::LineKind::kUnreadable) {
        std::fprintf(errors, "%s:%llu: cannot read this line; skipped\n", shown.c_str(),
                     static_cast<unsigned long long>(line.number));
      } else if (builder) {
        builder->Take(line);
      }
    }
  } catch (const catalogue::CatalogueError& failure) {
    std::fprintf(errors, "diskcat-report: %s:%llu: %s\n", shown.c_str(),
                 static_cast<unsigned long long>(failure.line()), failure.what());
    // The diskettes read before the failure, the last perhaps incomplete, stay in the collection;
    // the caller has to heed the result.
    return false;
  }
  return true;
}

}  // namespace

// Expects a diskette without directories or entries. Lines that cannot be read are dropped here
// without a message, as there is no error stream to report them on.
void TakeListing(std::string_view listing, ReportDiskette& diskette) {
  DisketteBuilder builder(diskette);
  catalogue::ForEachListingLine(listing, [&](const catalogue::CatalogueLine& line) {
    if (line.kind != catalogue::LineKind::kVolume && line.kind != catalogue::LineKind::kUnreadable) builder.Take(line);
  });
}

bool ReadCollection(const std::vector<std::string>& files, ReportCollection& collection, std::FILE* errors) {
  bool whole = true;
  for (const std::string& file : files) {
    std::optional<index::CollectionFile> opened = index::OpenCollectionFile(file, "diskcat-report", errors);
    if (!opened) {
      whole = false;
      continue;
    }
    const std::string& shown = opened->shown;
    // Taken before the name is added, so it is the index that name gets. The name stays listed
    // even if reading the file then fails.
    const auto number = static_cast<std::uint32_t>(collection.catalogues.size());
    collection.catalogues.push_back(shown);
    if (opened->is_index()) {
      // The &= does not short-circuit, so the file is read even when an earlier one has failed,
      // and its errors are reported in the same run.
      whole &= ReadIndex(*opened->index, shown, number, collection, errors);
      continue;
    }
    const catalogue::NamedCatalogue& named = *opened->catalogue;
    const std::optional<std::uint64_t> end = named.regular() ? std::optional<std::uint64_t>(named.end()) : std::nullopt;
    whole &= ReadCatalogue(named.fd(), end, shown, number, collection, errors);
  }
  return whole;
}

}  // namespace diskcat::report
