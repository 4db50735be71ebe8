#pragma once
// The command line of diskcat-diff: OLD NEW with GNU-style options.

#include <string>

#include "cli/command_line.h"
#include "diff/diff_output.h"

namespace diskcat::diff {

struct DiffOptions {
  std::string old_file, new_file;
  DiffFormat format = DiffFormat::kText;
};

struct DiffCommand {
  cli::Action action = cli::Action::kRun;
  DiffOptions options;
  std::string error;  // for kUsageError
};

DiffCommand ParseDiffCommand(int argc, char** argv);

extern const char kDiffUsage[];

}  // namespace diskcat::diff
