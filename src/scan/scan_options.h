#pragma once
// The command line of diskcat-scan: -o RUN.CAT PATH... with GNU-style options.

#include <optional>
#include <string>
#include <vector>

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
  ArchiveBudget archives;  // not set from the command line
};

struct ScanCommand {
  enum class Action { kScan, kHelp, kVersion, kUsageError } action = Action::kScan;
  ScanOptions options;
  std::string error;  // for kUsageError
};

ScanCommand ParseScanCommand(int argc, char** argv);

extern const char kScanUsage[];

}  // namespace diskcat::scan
