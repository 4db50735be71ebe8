// diskcat-scan: catalogues many diskette images at once into a run catalogue.

#include <cstdio>
#include <cstring>
#include <string_view>

#include "posix/sandbox_role.h"
#include "scan/scan_options.h"
#include "scan/scan_run.h"
#include "cli/version.h"

int main(int argc, char** argv) {
  // First of all: the scan starts itself again, in a sandbox, to read archives and images.
  if (const std::optional<int> status = diskcat::posix::RunRoleIfRequested(argc, argv)) return *status;
  const diskcat::scan::ScanCommand command = diskcat::scan::ParseScanCommand(argc, argv);
  switch (command.action) {
    case diskcat::scan::ScanCommand::Action::kHelp:
      std::fputs(diskcat::scan::kScanUsage, stdout);
      return 0;
    case diskcat::scan::ScanCommand::Action::kVersion:
      std::printf("diskcat-scan %s\n", diskcat::cli::kVersion);
      return 0;
    case diskcat::scan::ScanCommand::Action::kUsageError:
      std::fprintf(stderr, "diskcat-scan: %s\n(diskcat-scan --help tells more)\n", command.error.c_str());
      return 2;
    case diskcat::scan::ScanCommand::Action::kScan:
      break;
  }
  return diskcat::scan::RunScan(command.options, stdout, stderr);
}
