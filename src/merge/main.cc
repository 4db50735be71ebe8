// diskcat-merge: carries the catalogue of a cataloguing run into the master catalogue.

#include <cstdio>
#include <exception>
#include <new>

#include "merge/merge_options.h"
#include "merge/merge_run.h"
#include "cli/version.h"

int main(int argc, char** argv) {
  const diskcat::merge::MergeCommand command = diskcat::merge::ParseMergeCommand(argc, argv);
  switch (command.action) {
    case diskcat::merge::MergeCommand::Action::kHelp:
      std::fputs(diskcat::merge::kMergeUsage, stdout);
      return 0;
    case diskcat::merge::MergeCommand::Action::kVersion:
      std::printf("diskcat-merge %s\n", diskcat::cli::kVersion);
      return 0;
    case diskcat::merge::MergeCommand::Action::kUsageError:
      std::fprintf(stderr, "diskcat-merge: %s\n(diskcat-merge --help tells more)\n", command.error.c_str());
      return 2;
    case diskcat::merge::MergeCommand::Action::kMerge:
      break;
  }
  try {
    return diskcat::merge::RunMerge(command.options, stdout, stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("diskcat-merge: out of memory\n", stderr);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "diskcat-merge: %s\n", failure.what());
  }
  return 2;
}
