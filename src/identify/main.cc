// diskcat-identify: what each diskette of a collection index is, by the DAT files collectors hold.

#include <cstdio>
#include <exception>
#include <new>
#include <optional>

#include "cli/command_answer.h"
#include "identify/identify_options.h"
#include "identify/identify_run.h"
#include "posix/sandbox_role.h"
#include "posix/signals.h"

int main(int argc, char** argv) {
  // First of all: the program starts itself again, in a sandbox, to parse each DAT.
  if (const std::optional<int> status = diskcat::posix::RunRoleIfRequested(argc, argv)) return *status;
  diskcat::posix::EndOnClosedPipe();
  const diskcat::identify::IdentifyCommand command = diskcat::identify::ParseIdentifyCommand(argc, argv);
  if (const std::optional<int> status = diskcat::cli::AnswerCommandLine(
          "diskcat-identify", diskcat::identify::kIdentifyUsage, command.action, command.error)) {
    return *status;
  }
  try {
    return diskcat::identify::RunIdentify(command.options, stdout, stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("diskcat-identify: out of memory\n", stderr);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "diskcat-identify: %s\n", failure.what());
  }
  return 2;
}
