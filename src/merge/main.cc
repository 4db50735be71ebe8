// diskcat-merge: carries the catalogue of a cataloguing run into the master catalogue.

#include <cstdio>
#include <optional>
#include <exception>
#include <new>

#include "merge/merge_options.h"
#include "merge/merge_run.h"
#include "posix/signals.h"
#include "cli/command_answer.h"

int main(int argc, char** argv) {
  diskcat::posix::EndOnClosedPipe();
  const diskcat::merge::MergeCommand command = diskcat::merge::ParseMergeCommand(argc, argv);
  // A returned status means the command line is already dealt with, so the program ends before
  // RunMerge opens any catalogue.
  if (const std::optional<int> status =
          diskcat::cli::AnswerCommandLine("diskcat-merge", diskcat::merge::kMergeUsage, command.action, command.error)) {
    return *status;
  }
  // RunMerge turns its own refusals into status 2; these handlers take the standard exceptions it
  // lets through. The bad_alloc clause must come first, since std::exception is its base.
  try {
    return diskcat::merge::RunMerge(command.options, stdout, stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("diskcat-merge: out of memory\n", stderr);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "diskcat-merge: %s\n", failure.what());
  }
  return 2;
}
