/*
 * Compares two catalogue entries by the names they list. FilesOf turns each text into full names,
 * and NotIn keeps those that one list has and the other lacks, once in each direction: first the
 * names only in the old entry, then those only in the new. A changed size or date alone is no
 * difference.
 */
#include "merge/listing_change.h"

#include <unordered_set>

#include "catalogue/catalogue_reader.h"

namespace diskcat::merge {
namespace {

// The files of an entry, each as its path and name, in listing order.
std::vector<std::string> FilesOf(std::string_view entry) {
  std::vector<std::string> files;
  std::string path;
  while (!entry.empty()) {
    const std::size_t cut = entry.find("\r\n");
    const std::string_view line = entry.substr(0, cut);
    // A last line without CR LF is still handled: it empties the rest and ends the loop.
    entry = cut == std::string_view::npos ? std::string_view() : entry.substr(cut + 2);
    catalogue::EntryFields fields;
    const catalogue::LineKind kind = catalogue::ClassifyLine(line, &fields, false);
    if (kind == catalogue::LineKind::kDirectoryHeading) path = std::string(catalogue::DirectoryPathOf(line));
    if (kind != catalogue::LineKind::kEntry || fields.IsDotEntry()) continue;
    // Path "GAMES", name "CHESS" and extension "EXE" give "GAMES\CHESS.EXE".
    std::string name = path.empty() ? "" : path + "\\";
    name.append(fields.name);
    if (!fields.extension.empty()) name.append(".").append(fields.extension);
    // The closing backslash keeps a directory distinct from a file of the same name.
    if (fields.is_directory) name.append("\\");
    files.push_back(std::move(name));
  }
  return files;
}

std::vector<std::string> NotIn(const std::vector<std::string>& files, const std::vector<std::string>& others) {
  const std::unordered_set<std::string> present(others.begin(), others.end());
  std::vector<std::string> missing;
  for (const std::string& file : files) {
    if (!present.contains(file)) missing.push_back(file);
  }
  return missing;
}

}  // namespace

ListingChange CompareListings(std::string_view old_entry, std::string_view new_entry) {
  const std::vector<std::string> old_files = FilesOf(old_entry), new_files = FilesOf(new_entry);
  return {NotIn(old_files, new_files), NotIn(new_files, old_files)};
}

}  // namespace diskcat::merge
