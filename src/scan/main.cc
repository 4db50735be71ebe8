// diskcat-scan: catalogues many diskette images at once into a run catalogue.

#include <cstdio>
#include <cstring>
#include <string_view>

#include "scan/archive_reader_process.h"
#include "scan/scan_options.h"
#include "scan/scan_run.h"
#include "cli/version.h"

int main(int argc, char** argv) {
  // The scan starts itself under this name to read an archive in a process of its own.
  if (argc == 1 && std::string_view(argv[0]) == diskcat::scan::kArchiveReaderName) {
    return diskcat::scan::RunArchiveReader();
  }
  const diskcat::scan::ScanCommand command = diskcat::scan::ParseScanCommand(argc, argv);
  switch (command.action) {
    case diskcat::scan::ScanCommand::Action::kHelp:
      std::fputs(diskcat::scan::kScanUsage, stdout);
      return 0;
    case diskcat::scan::ScanCommand::Action::kVersion:
      std::printf("diskcat-scan %s\n", diskcat::kVersion);
      return 0;
    case diskcat::scan::ScanCommand::Action::kUsageError:
      std::fprintf(stderr, "diskcat-scan: %s\n(diskcat-scan --help tells more)\n", command.error.c_str());
      return 2;
    case diskcat::scan::ScanCommand::Action::kScan:
      break;
  }
  return diskcat::scan::RunScan(command.options, stdout, stderr);
}
