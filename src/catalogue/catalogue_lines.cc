#include "catalogue/catalogue_lines.h"

namespace diskcat::catalogue {

bool IsVolumeLine(std::string_view line) { return line.substr(0, 10) == " Volume in"; }

std::string VolumeNameFor(std::string_view text) {
  if (text == kNoLabelWords) return std::string(kNoLabel);
  return "[" + std::string(text) + "]";
}

std::size_t CutPosition(std::string_view line) {
  std::size_t found = 0;  // 1-based; 0 when the last search found nothing
  for (int search = 0; search < 6; ++search) {
    const std::size_t at = line.find(' ', found);  // starts one after the last find, or at 1
    found = at == std::string_view::npos ? 0 : at + 1;
  }
  return found;
}

}  // namespace diskcat::catalogue
