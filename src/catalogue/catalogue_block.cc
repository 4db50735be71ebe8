#include "catalogue/catalogue_block.h"

#include <optional>

#include "catalogue/catalogue_lines.h"
#include "services/text_limit.h"

namespace diskcat {
namespace {

constexpr char kNul = 0, kLineFeed = 10, kCarriageReturn = 13, kCtrlZ = 26;

// Reads lines out of text held in memory, as a text channel reads them out of a file.
class MemoryLines {
 public:
  explicit MemoryLines(std::string_view text) : text_(text.substr(0, text.find(kCtrlZ))) {}

  bool AtEnd() const { return position_ >= text_.size(); }

  // The next line; nothing when the text has ended or the line is longer than a text may be.
  std::optional<std::string> Read() {
    if (AtEnd()) return std::nullopt;
    std::string line;
    bool after_line_feed = false;
    while (position_ < text_.size()) {
      const char c = text_[position_++];
      if (c == kNul) continue;
      if (c == kCarriageReturn && !after_line_feed) {
        if (position_ < text_.size() && text_[position_] == kLineFeed) ++position_;
        break;
      }
      if (line.size() >= kLongestText) return std::nullopt;
      line.push_back(c);
      after_line_feed = c == kLineFeed;
    }
    return line;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The volume name of a volume line: the text after the cut position, up to the end-of-text
// marker added to the line (so up to a marker byte the line itself holds).
std::optional<std::string> VolumeNameOfLine(std::string line) {
  if (line.size() >= kLongestText) return std::nullopt;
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
  MemoryLines lines(raw_listing);
  auto failed = [&] {
    block.outcome = CatalogueBlock::Outcome::kFailedRead;
    block.lines.clear();
    return block;
  };
  if (!lines.Read()) return failed();
  while (!lines.AtEnd()) {
    const std::optional<std::string> line = lines.Read();
    if (!line) return failed();
    if (line->empty()) continue;
    if (!IsVolumeLine(*line)) {
      Keep(block, *line);
      continue;
    }
    const std::optional<std::string> name = VolumeNameOfLine(*line);
    if (!name) return failed();
    block.name = *name;
    if (block.name == kNoLabel) {
      block.outcome = CatalogueBlock::Outcome::kNoLabel;
      block.lines.clear();
      return block;
    }
    Keep(block, block.name);
    if (!lines.Read() || !lines.Read()) return failed();
  }
  block.outcome = CatalogueBlock::Outcome::kBlock;
  return block;
}

}  // namespace diskcat
