#pragma once
// The command line of diskcat-merge: MASTER RUN... (or --remove=NAME... MASTER [RUN...]) with
// GNU-style options.

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace diskcat::merge {

struct MergeOptions {
  std::string master;
  std::vector<std::string> runs;
  std::vector<std::string> removals;  // volume lines, "[NAME]"
  bool dry_run = false;
  bool create = false;
  bool force = false;  // replace a read-only MASTER
};

struct MergeCommand {
  using Action = cli::Action;
  Action action = Action::kRun;
  MergeOptions options;
  std::string error;  // for kUsageError
};

MergeCommand ParseMergeCommand(int argc, char** argv);

extern const char kMergeUsage[];

}  // namespace diskcat::merge
