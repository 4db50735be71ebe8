#pragma once
// What became of one image of a scan, as the report and the summary name it.

#include <string_view>

namespace diskcat::scan {

// kAlreadyCatalogued: its name and listing are those of a diskette a catalogue or this scan
// already holds, so it is not added again.
enum class Outcome { kCatalogued, kRenamed, kAlreadyCatalogued, kSkipped, kDamaged, kNotAnImage };
inline constexpr int kOutcomeCount = 6;

constexpr std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kCatalogued: return "catalogued";
    case Outcome::kRenamed: return "renamed";
    case Outcome::kAlreadyCatalogued: return "already catalogued";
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
