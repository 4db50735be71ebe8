/*
 * Counts the figures for the page's pictures in one pass over the collection. Each diskette adds
 * to the fullness and damage counts, and each of its files to the years, the extensions and, where
 * it has one, the types. Only after the pass is it known whether any type was seen, which decides
 * whether types or extensions become the kinds shown.
 */
#include "report/report_glance.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace diskcat::report {
namespace {

// Takes what follows the last dot: A.B.C gives C, and README gives an empty string, which is
// counted as a kind of its own.
std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// libmagic's text up to its first comma names the kind; the rest is detail of one file.
std::string KindOfType(const std::string& type) { return type.substr(0, type.find(',')); }

void CountFullness(const ReportDiskette& diskette, Glance& glance) {
  const std::uint64_t used = diskette.tally.bytes();
  // A sum of 0 is counted as unknown too, which also keeps the division below from dividing by
  // zero.
  if (!diskette.tally.free_bytes || used + *diskette.tally.free_bytes == 0) {
    ++glance.fullness_unknown;
    return;
  }
  const std::uint64_t whole = used + *diskette.tally.free_bytes;
  // 300 bytes used and 700 free give 3000 / 1000 = 3. A full diskette gives 10, past the last
  // slot, and is held to 9.
  const auto tenth = static_cast<std::size_t>(std::min<std::uint64_t>(9, used * 10 / whole));
  ++glance.diskettes_by_tenth_used[tenth];
}

// A missing figure is not the same as 0: TakeContents sets it for each diskette from an index,
// even when nothing is damaged.
void CountDamage(const ReportDiskette& diskette, Glance& glance) {
  if (!diskette.damaged_files) ++glance.damage_unknown;
  else if (*diskette.damaged_files > 0) ++glance.damaged;
  else ++glance.undamaged;
}

std::vector<std::pair<std::string, std::uint64_t>> MostCommon(const std::unordered_map<std::string, std::uint64_t>& counts) {
  std::vector<std::pair<std::string, std::uint64_t>> kinds(counts.begin(), counts.end());
  // Equal counts are ordered by name, so that neither the order nor the cut below depends on the
  // hash map's order.
  std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (kinds.size() > kMostKinds) kinds.resize(kMostKinds);
  return kinds;
}

}  // namespace

Glance GlanceOf(const ReportCollection& collection) {
  Glance glance;
  // An ordered map, so the years can be copied out below already sorted.
  std::map<int, std::uint64_t> years;
  std::unordered_map<std::string, std::uint64_t> extensions, types;
  for (const ReportDiskette& diskette : collection.diskettes) {
    CountFullness(diskette, glance);
    CountDamage(diskette, glance);
    for (const ReportEntry& entry : diskette.entries) {
      if (entry.is_directory) continue;
      ++years[entry.year];
      ++extensions[ExtensionOf(entry.name)];
      if (!entry.contents.type.empty()) ++types[KindOfType(entry.contents.type)];
    }
  }
  glance.files_by_year.assign(years.begin(), years.end());
  // A single typed file is enough to choose types. In a collection of both sorts, files without a
  // type are then missing from the kinds, though still counted by year.
  glance.kinds_are_types = !types.empty();
  glance.kinds = MostCommon(glance.kinds_are_types ? types : extensions);
  return glance;
}

}  // namespace diskcat::report
