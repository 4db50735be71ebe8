/*
 * Streams a catalogue line by line, cuts it into blocks at volume lines and gives the index each
 * block's name and body digest. A block is added only when the next volume line or the end of
 * input closes it, so one body is held at a time. Reader and system failures leave as ScanFatal,
 * and the index keeps what was added before them.
 */
#include "scan/catalogue_contents.h"

#include <optional>

#include "catalogue/catalogue_reader.h"
#include "scan/body_digest.h"
#include "posix/failure.h"
#include "scan/scan_fatal.h"

namespace diskcat::scan {
namespace {

// The size test goes first because front() and back() need a non-empty line.
bool IsBracketed(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

}  // namespace

void ReadCatalogueInto(int fd, std::optional<std::uint64_t> end, const std::string& name, CatalogueIndex& index,
                       std::size_t origin) {
  try {
    catalogue::CatalogueReader reader = end ? catalogue::CatalogueReader(fd, *end, catalogue::ReadDetail::kVolumeLinesOnly)
                                 : catalogue::CatalogueReader(fd, catalogue::ReadDetail::kVolumeLinesOnly);
    catalogue::CatalogueLine line;
    std::optional<std::string> block_name;
    // The block's lines gathered as an image's listing holds them, to be digested at once.
    std::string body;
    // Lines ahead of the first volume line belong to no block: they are cleared here without being
    // digested.
    auto end_block = [&] {
      if (block_name) index.AddBlock(*block_name, BodyDigestOf(body), origin);
      body.clear();
    };
    while (reader.Next(line)) {
      if (line.kind == catalogue::LineKind::kVolume) {
        end_block();
        block_name = std::string(catalogue::VolumeNameOf(line.text));
        index.AddName(*block_name);
        continue;
      }
      // diskcat counts a diskette as present when any whole line equals its bracketed name.
      if (IsBracketed(line.text)) index.AddName(catalogue::VolumeNameOf(line.text));
      if (line.kind == catalogue::LineKind::kEmpty || line.text.empty()) continue;
      body.append(line.text);
      body.append("\r\n");
    }
    // No volume line follows the last block to close it.
    end_block();
  } catch (const catalogue::CatalogueError& error) {
    throw ScanFatal(name + ": line " + std::to_string(error.line()) + ": " + error.what());
  } catch (const posix::Failure& failure) {
    throw ScanFatal(failure.error().At(name));
  }
}

}  // namespace diskcat::scan
