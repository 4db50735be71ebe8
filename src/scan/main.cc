// diskcat-scan: catalogues many diskette images at once into a run catalogue.

#include <cstdio>
#include <optional>
#include <cstring>
#include <string_view>

#include "scan/archive_reader_process.h"
#include "scan/scan_options.h"
#include "scan/scan_run.h"
#include "cli/command_answer.h"

int main(int argc, char** argv) {
  // The scan starts itself under this name to read an archive in a process of its own.
  if (argc == 1 && std::string_view(argv[0]) == diskcat::scan::kArchiveReaderName) {
    return diskcat::scan::RunArchiveReader();
  }
  const diskcat::scan::ScanCommand command = diskcat::scan::ParseScanCommand(argc, argv);
  if (const std::optional<int> status =
          diskcat::cli::AnswerCommandLine("diskcat-scan", diskcat::scan::kScanUsage, command.action, command.error)) {
    return *status;
  }
  return diskcat::scan::RunScan(command.options, stdout, stderr);
}
