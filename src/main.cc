// diskcat: catalogues diskettes into dirz.udt, checking each against a master catalogue.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/append_rollback.h"
#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "services/channels.h"
#include "services/command_tail.h"
#include "services/fatal_report.h"
#include "services/system_error.h"
#include "services/terminal/terminal_check.h"
#include "services/terminal/terminal_platform.h"
#include "shell/own_directory.h"
#include "shell/process_environment.h"
#include "shell/pty_process_starter.h"
#include "shell/run_command.h"

namespace {

constexpr int kCannotStart = 2;

void PrintUsage() {
  std::puts(
      "usage: diskcat MASTER-CATALOGUE\n"
      "\n"
      "Catalogues diskettes one after another into dirz.udt in the current directory.\n"
      "Each diskette's volume name is checked against MASTER-CATALOGUE (a catalogue made\n"
      "earlier; an empty file starts a new collection) and against this run's catalogue.\n"
      "\n"
      "Drive A: is the device or image named by DISKCAT_DRIVE_A (default /dev/fd0).\n"
      "COMSPEC names the command interpreter (default: diskcat-cmd beside diskcat).");
}

// The master catalogue must be readable before the screen is taken over.
bool MasterCatalogueReadable(const std::string& tail) {
  std::string reason;
  if (tail.empty()) {
    reason = "no name given";
  } else {
    try {
      diskcat::Channels channels;
      channels.OpenForInput(1, tail);
      return true;
    } catch (const diskcat::SystemError& failure) {
      reason = failure.what();
    }
  }
  std::fprintf(stderr, "diskcat: cannot open master catalogue %s: %s\n", tail.c_str(), reason.c_str());
  std::fprintf(stderr, "(to start a new collection, give the name of an empty file: touch %s)\n",
               tail.empty() ? "MASTER.CAT" : tail.c_str());
  return false;
}

int RunCataloguer(const std::string& tail) {
  diskcat::TerminalPlatform platform;
  diskcat::Console console(platform.display(), platform.keyboard(), platform.clock());
  diskcat::PtyProcessStarter starter;
  diskcat::ProcessEnvironment environment;
  diskcat::CommandBridge shell(console, starter, environment, diskcat::OwnDirectory());
  diskcat::Cataloguer cataloguer(console, shell, tail);
  try {
    cataloguer.ProgramMain();
  } catch (const diskcat::ProgramEnded&) {
  } catch (const diskcat::FatalError& fatal) {
    diskcat::ShowFatalReport(console, fatal);
    try {
      cataloguer.EndProgram();
    } catch (const diskcat::ProgramEnded&) {
    }
  }
  platform.Restore();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    PrintUsage();
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::puts("diskcat 1.0.0");
    return 0;
  }
  const std::string tail = diskcat::MakeCommandTail(diskcat::JoinArguments(arguments));
  if (!MasterCatalogueReadable(tail)) return kCannotStart;
  if (const auto problem = diskcat::RollBackUnfinishedAppend(diskcat::kOutputCatalogue)) {
    std::fprintf(stderr, "diskcat: %s\n", problem->c_str());
    return kCannotStart;
  }
  if (auto problem = diskcat::CheckTerminal()) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return kCannotStart;
  }
  return RunCataloguer(tail);
}
