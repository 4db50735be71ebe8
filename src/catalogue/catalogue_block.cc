#include "catalogue/catalogue_block.h"

#include <optional>

#include "catalogue/catalogue_lines.h"
#include "dos/system_error.h"
#include "dos/text_file.h"
#include "text/text_limit.h"

namespace diskcat::catalogue {
namespace {

// The volume name of a volume line: the text after the cut position, up to the end-of-text
// marker added to the line (so up to a marker byte the line itself holds).
std::optional<std::string> VolumeNameOfLine(std::string line) {
  if (line.size() >= text::kLongestText) return std::nullopt;
  line += kNameMarker;
  const std::size_t cut = CutPosition(line);
  const std::size_t marker = line.find(kNameMarker, cut) + 1;
  return VolumeNameFor(marker > cut ? std::string_view(line).substr(cut, marker - cut - 1) : "");
}

void Keep(CatalogueBlock& block, std::string_view line) {
  block.lines.append(line);
  block.lines.append("\r\n");
}

}  // namespace

CatalogueBlock CatalogueBlockOf(std::string_view raw_listing) {
  CatalogueBlock block;
  // Read as the cataloguer's channel reads the listing's file: a line too long to read, or one
  // read past the end, fails the whole read.
  dos::TextFile lines(raw_listing);
  std::string line;
  try {
    lines.ReadLine(line);
    while (!lines.AtEnd()) {
      lines.ReadLine(line);
      if (line.empty()) continue;
      if (!IsVolumeLine(line)) {
        Keep(block, line);
        continue;
      }
      const std::optional<std::string> name = VolumeNameOfLine(line);
      if (!name) throw dos::SystemError(dos::kOutOfStringSpace);
      block.name = *name;
      if (block.name == kNoLabel) {
        block.outcome = CatalogueBlock::Outcome::kNoLabel;
        block.lines.clear();
        return block;
      }
      Keep(block, block.name);
      lines.ReadLine(line);
      lines.ReadLine(line);
    }
  } catch (const dos::SystemError&) {
    block.outcome = CatalogueBlock::Outcome::kFailedRead;
    block.lines.clear();
    return block;
  }
  block.outcome = CatalogueBlock::Outcome::kBlock;
  return block;
}

}  // namespace diskcat::catalogue
