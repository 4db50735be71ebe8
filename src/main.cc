// diskcat: catalogues diskettes into dirz.udt, checking each against a master catalogue.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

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

// Exit statuses: 2 when the cataloguer never starts, 1 when it ends on a fatal error.
constexpr int kCannotStart = 2;
constexpr int kFatalFailure = 1;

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
      // The channel is opened only as a trial: the object is local, and the cataloguer later gets
      // the name, not this channel.
      diskcat::Channels channels;
      channels.OpenForInput(1, tail);
      return true;
    } catch (const diskcat::SystemError& failure) {
      reason = failure.what();
    }
  }
  std::fprintf(stderr, "diskcat: cannot open master catalogue %s: %s\n", tail.c_str(), reason.c_str());
  // With no name given, the hint shows a sample name, so the suggested command is still complete.
  std::fprintf(stderr, "(to start a new collection, give the name of an empty file: touch %s)\n",
               tail.empty() ? "MASTER.CAT" : tail.c_str());
  return false;
}

// Where the catalogue is, for the line a signal that ends the run leaves on standard error.
std::string CatalogueNote() {
  // The error_code form reports failure without throwing; the note then falls back to the bare
  // file name.
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return "the catalogue so far is in " + (error ? std::string("dirz.udt") : (here / "dirz.udt").string());
}

// Takes the terminal over, runs the cataloguer on it and gives the exit status. The platform is
// declared ahead of the try block so that it outlives the console and cataloguer built on it,
// while a failure to construct it can still be reported on standard error.
int RunCataloguer(const std::string& tail) {
  std::unique_ptr<diskcat::TerminalPlatform> platform;
  try {
    platform = std::make_unique<diskcat::TerminalPlatform>();
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "diskcat: cannot take the terminal over: %s\n", failure.what());
    return kCannotStart;
  }
  // Set before the cataloguer starts, so the note is in place for the whole run.
  platform->SetEndingNote(CatalogueNote());
  diskcat::Console console(platform->display(), platform->keyboard(), platform->clock());
  diskcat::PtyProcessStarter starter;
  diskcat::ProcessEnvironment environment;
  diskcat::CommandBridge shell(console, starter, environment, diskcat::OwnDirectory());
  diskcat::Cataloguer cataloguer(console, shell, tail);
  int status = 0;
  try {
    // ProgramEnded is how an ordinary end arrives here: its empty handler leaves the status at 0.
    // A FatalError is shown on the console first and turns the status into 1.
    cataloguer.ProgramMain();
  } catch (const diskcat::ProgramEnded&) {
  } catch (const diskcat::FatalError& fatal) {
    diskcat::ShowFatalReport(console, fatal);
    status = kFatalFailure;
    try {
      // The program's own ending still runs after a fatal error. It needs its own try, because the
      // ProgramEnded handler above does not catch what is thrown inside a sibling handler.
      cataloguer.EndProgram();
    } catch (const diskcat::ProgramEnded&) {
    }
  }
  // Both endings caught above come through here, so the terminal is restored before the status is
  // returned.
  platform->Restore();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // An option counts only as the sole argument; beside other words it becomes part of the command
  // tail like them.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    PrintUsage();
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::puts("diskcat 1.0.0");
    return 0;
  }
  const std::string tail = diskcat::MakeCommandTail(diskcat::JoinArguments(arguments));
  // The catalogue is tried before the terminal, so when both are unfit the catalogue's message is
  // the one printed.
  if (!MasterCatalogueReadable(tail)) return kCannotStart;
  if (auto problem = diskcat::CheckTerminal()) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return kCannotStart;
  }
  return RunCataloguer(tail);
}
