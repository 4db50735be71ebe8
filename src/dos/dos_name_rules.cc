/*
 * Judges a name by its text alone, without touching the disk: its length, then its characters,
 * then its components.
 */
#include "dos/dos_name_rules.h"

#include <string>

#include "dos/dos_path.h"

namespace diskcat::dos {
namespace {

constexpr std::size_t kLongestPath = 129;
constexpr std::string_view kReservedCharacters = "*?\"+,:;<=>[]|";

bool IsBadComponent(const std::string& component) {
  if (component == "." || component == "..") return false;
  // `front()` needs a non-empty component, which SplitDosPath ensures. `.x` and `...` are bad;
  // `a.b` passes.
  return component.front() == '.';
}

}  // namespace

bool IsBadDosName(std::string_view name) {
  if (name.size() > kLongestPath) return true;
  for (char c : name) {
    // Unsigned, so that bytes from 128 up don't compare as negative and pass for control
    // characters.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || kReservedCharacters.find(c) != std::string_view::npos) return true;
  }
  for (const std::string& component : SplitDosPath(name)) {
    if (IsBadComponent(component)) return true;
  }
  return false;
}

}  // namespace diskcat::dos
