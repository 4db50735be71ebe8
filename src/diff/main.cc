// diskcat-diff: what changed between two catalogues or collection indexes.

#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "cli/command_answer.h"
#include "diff/diff_options.h"
#include "diff/diff_run.h"
#include "posix/signals.h"

int main(int argc, char** argv) {
  diskcat::posix::EndOnClosedPipe();
  const diskcat::diff::DiffCommand command = diskcat::diff::ParseDiffCommand(argc, argv);
  // A status here means the command line has been dealt with and no comparison is to run; an empty
  // one lets the run go on.
  if (const std::optional<int> status =
          diskcat::cli::AnswerCommandLine("diskcat-diff", diskcat::diff::kDiffUsage, command.action, command.error)) {
    return *status;
  }
  // What RunDiff lets through ends in status 2, like its own failures, so 1 keeps meaning that the
  // sides differ.
  try {
    return diskcat::diff::RunDiff(command.options, stdout, stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("diskcat-diff: out of memory\n", stderr);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "diskcat-diff: %s\n", failure.what());
  }
  return 2;
}
