// diskcat-scan: catalogues many diskette images at once into a run catalogue.

#include <cstdio>
#include <optional>
#include <cstring>
#include <string_view>

#include "posix/sandbox_role.h"
#include "posix/signals.h"
#include "scan/scan_options.h"
#include "scan/scan_run.h"
#include "cli/command_answer.h"

int main(int argc, char** argv) {
  // First of all: the scan starts itself again, in a sandbox, to read archives and images.
  if (const std::optional<int> status = diskcat::posix::RunRoleIfRequested(argc, argv)) return *status;
  diskcat::posix::EndOnClosedPipe();
  const diskcat::scan::ScanCommand command = diskcat::scan::ParseScanCommand(argc, argv);
  if (const std::optional<int> status =
          diskcat::cli::AnswerCommandLine("diskcat-scan", diskcat::scan::kScanUsage, command.action, command.error)) {
    return *status;
  }
  return diskcat::scan::RunScan(command.options, stdout, stderr);
}
