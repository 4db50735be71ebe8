#pragma once
// The command line of diskcat-find: PATTERN CATALOGUE... with GNU-style options.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace diskcat::find {

enum class HitFormat { kAligned, kCsv, kJson };

struct FindOptions {
  std::string pattern;                       // as typed (UTF-8)
  std::optional<std::string> volume_pattern;  // --volume=PATTERN
  std::optional<std::string> under;           // --under=PATH
  bool volumes = false;                       // --volumes: one line per diskette, no PATTERN
  HitFormat format = HitFormat::kAligned;
  bool duplicates = false;
  std::vector<std::string> catalogues;  // "-" is standard input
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
