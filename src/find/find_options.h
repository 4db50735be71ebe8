#pragma once
// The command line of diskcat-find: PATTERN CATALOGUE... with GNU-style options.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace diskcat::find {

// dat, dfxml and sums are exports of what an index holds.
enum class HitFormat { kAligned, kCsv, kJson, kDat, kDfxml, kSums };

struct FindOptions {
  std::string pattern;                       // as typed (UTF-8)
  std::optional<std::string> volume_pattern;  // --volume=PATTERN
  std::optional<std::string> under;           // --under=PATH
  bool volumes = false;                       // --volumes: one line per diskette, no PATTERN
  HitFormat format = HitFormat::kAligned;
  bool duplicates = false;
  bool duplicates_by_content = false;        // --duplicates=content
  // Of contents, which only an index holds:
  std::vector<std::string> hashes;            // --hash=HEX, lower case
  std::optional<std::string> hashes_from;     // --hashes-from=FILE
  bool damaged = false, deleted = false, hidden = false, image = false;
  std::optional<std::string> type_pattern;    // --type=PATTERN
  std::vector<std::string> catalogues;  // "-" is standard input

  // The first option given that only an index can answer ("" for none), as the user names it.
  std::string ContentsOption() const;
};

// What the command line asks for: a search, or only help, the version, or a usage error.
struct FindCommand {
  using Action = cli::Action;
  Action action = Action::kRun;
  FindOptions options;
  std::string error;  // for kUsageError
};

FindCommand ParseFindCommand(int argc, char** argv);

extern const char kFindUsage[];

}  // namespace diskcat::find
