#pragma once
// What became of one image of a scan, as the report and the summary name it.

#include <string_view>

namespace diskcat::scan {

enum class Outcome { kCatalogued, kRenamed, kDuplicate, kSkipped, kDamaged, kNotAnImage };
inline constexpr int kOutcomeCount = 6;

constexpr std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kCatalogued: return "catalogued";
    case Outcome::kRenamed: return "renamed";
    case Outcome::kDuplicate: return "duplicate";
    case Outcome::kSkipped: return "skipped";
    case Outcome::kDamaged: return "damaged";
    case Outcome::kNotAnImage: return "not an image";
  }
  return "";
}

// Whether the image is in the run catalogue after the scan (or was not one to catalogue).
constexpr bool IsSettled(Outcome outcome) {
  return outcome != Outcome::kSkipped && outcome != Outcome::kDamaged;
}

}  // namespace diskcat::scan
