#pragma once
// The rule that turns the raw listing of a diskette (the text of `dir A:`) into the block the
// catalogue keeps of it, exactly as the cataloguer's listing preparation does on its channels:
// line 1 dropped, empty lines dropped, the volume line made the bracketed name and the two lines
// after it dropped, every other line kept verbatim, each written with CR LF. Lines are read with
// the text channels' rules (CR ends a line and takes one LF after it, a lone LF stays inside the
// line, NUL bytes are dropped, Ctrl-Z ends the text).

#include <string>
#include <string_view>

namespace diskcat::catalogue {

struct CatalogueBlock {
  enum class Outcome {
    kBlock,       // `name` and `lines` hold the diskette's block
    kNoLabel,     // the volume line says the diskette has no label: no block
    kFailedRead,  // the listing ends too early, or holds a line too long to read
  };
  Outcome outcome = Outcome::kFailedRead;
  std::string name;   // the last volume name met: "[NAME]", "[]", or "" when none was met
  std::string lines;  // the kept lines, each with CR LF
};

CatalogueBlock CatalogueBlockOf(std::string_view raw_listing);

}  // namespace diskcat::catalogue
