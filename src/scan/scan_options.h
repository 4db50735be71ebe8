#pragma once
// The command line of diskcat-scan: -o RUN.CAT PATH... with GNU-style options.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "scan/archive_budget.h"

namespace diskcat::scan {

enum class Unlabelled { kFileName, kSkip };
enum class Clash { kRename, kSkip, kOverwrite };

struct ScanOptions {
  std::string run_file;
  std::vector<std::string> paths;
  std::optional<std::string> master;
  std::optional<std::string> report;
  Unlabelled unlabelled = Unlabelled::kFileName;
  Clash clash = Clash::kRename;
  unsigned jobs = 0;  // 0: the processors available
  bool tree = false;  // list whole trees, as DIRCMD=/S does
  bool all = false;   // list hidden and system entries too, as DIRCMD=/A does
  std::optional<std::string> index;       // the collection index to write beside the run file
  bool prune = false;                     // remove the index rows of images gone, not mark them
  std::optional<std::string> files_from;  // a file of paths, "-" for standard input
  bool null_separated = false;            // its paths end with NUL, not line ends
  ArchiveBudget archives;  // not set from the command line
};

struct ScanCommand {
  using Action = cli::Action;
  Action action = Action::kRun;
  ScanOptions options;
  std::string error;  // for kUsageError
};

ScanCommand ParseScanCommand(int argc, char** argv);

extern const char kScanUsage[];

}  // namespace diskcat::scan
