#pragma once
// The command line of diskcat-report: [-o FILE] CATALOGUE... with GNU-style options.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace diskcat::report {

struct ReportCommand {
  using Action = cli::Action;
  Action action = Action::kRun;
  std::optional<std::string> output;  // -o FILE; standard output without it
  std::vector<std::string> catalogues;  // "-" is standard input
  std::string error;                  // for kUsageError
};

ReportCommand ParseReportCommand(int argc, char** argv);

extern const char kReportUsage[];

}  // namespace diskcat::report
