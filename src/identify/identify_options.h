#pragma once
// The command line of diskcat-identify: INDEX DAT... with GNU-style options.

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace diskcat::identify {

struct IdentifyOptions {
  std::string index;
  std::vector<std::string> dats;
  bool summary = false;  // counts per DAT instead of a line a diskette
};

struct IdentifyCommand {
  cli::Action action = cli::Action::kRun;
  IdentifyOptions options;
  std::string error;  // for kUsageError
};

IdentifyCommand ParseIdentifyCommand(int argc, char** argv);

extern const char kIdentifyUsage[];

}  // namespace diskcat::identify
