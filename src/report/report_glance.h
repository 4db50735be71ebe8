#pragma once
// The figures behind the page's pictures, counted once when the page is written so that the page
// only draws them: files by the year of their date, the most common kinds of file, how full the
// diskettes are and how many are damaged.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "report/report_collection.h"

namespace diskcat::report {

struct Glance {
  std::vector<std::pair<int, std::uint64_t>> files_by_year;  // years in order, only those with files
  // The most common kinds first, at most kMostKinds: libmagic's types when the entries carry them
  // (from an index), else extensions ("" for a name without one).
  bool kinds_are_types = false;
  std::vector<std::pair<std::string, std::uint64_t>> kinds;
  std::array<std::uint64_t, 10> diskettes_by_tenth_used{};  // [k]: k/10 to (k+1)/10 used; full in [9]
  std::uint64_t fullness_unknown = 0;                       // no free space listed
  std::uint64_t damaged = 0, undamaged = 0, damage_unknown = 0;
};

inline constexpr std::size_t kMostKinds = 10;

Glance GlanceOf(const ReportCollection& collection);

}  // namespace diskcat::report
