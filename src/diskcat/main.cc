// diskcat: catalogues diskettes into dirz.udt, checking each against a master catalogue.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/append_rollback.h"
#include "diskcat/start_checks.h"
#include "catalogue/working_files.h"
#include "dialogue/cataloguer.h"
#include "diskcat/command_tail.h"
#include "posix/directory_lock.h"
#include "diskcat/fatal_report.h"
#include "cli/command_answer.h"
#include "cli/command_line.h"
#include "posix/failure.h"
#include "terminal/terminal_check.h"
#include "terminal/terminal_platform.h"
#include "shell/interpreter_path.h"
#include "shell/own_directory.h"
#include "shell/process_environment.h"
#include "shell/pty_process_starter.h"
#include "shell/run_command.h"

namespace {

constexpr int kCannotStart = 2;
constexpr int kFatalFailure = 1;

// Where the catalogue is, for the line a signal that ends the run leaves on standard error.
std::string CatalogueNote() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  const std::string name(diskcat::catalogue::kOutputCatalogue);
  return "the catalogue so far is in " + (error ? name : (here / name).string());
}

int RunCataloguer(const std::string& tail, const diskcat::cataloguer::MasterAsRead& master) {
  std::unique_ptr<diskcat::terminal::TerminalPlatform> platform;
  try {
    platform = std::make_unique<diskcat::terminal::TerminalPlatform>();
  } catch (const diskcat::posix::Failure& failure) {
    std::fprintf(stderr, "diskcat: cannot take the terminal over: %s\n", failure.what());
    return kCannotStart;
  }
  platform->SetEndingNote(CatalogueNote());
  diskcat::runtime::Console console(platform->display(), platform->keyboard(), platform->clock());
  diskcat::shell::PtyProcessStarter starter;
  diskcat::shell::ProcessEnvironment environment;
  diskcat::shell::CommandBridge shell(console, starter, environment, diskcat::shell::OwnDirectory());
  diskcat::dialogue::Cataloguer cataloguer(console, shell, tail);
  if (master.limited) cataloguer.channels().LimitInput(master.device, master.inode, master.end);
  int status = 0;
  try {
    cataloguer.ProgramMain();
  } catch (const diskcat::runtime::ProgramEnded&) {
  } catch (const diskcat::runtime::FatalError& fatal) {
    diskcat::cataloguer::ShowFatalReport(console, fatal);
    status = kFatalFailure;
    try {
      cataloguer.EndProgram();
    } catch (const diskcat::runtime::ProgramEnded&) {
    }
  }
  platform->Restore();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing is read from standard input: a lone "-" is a slip.
  const diskcat::cli::CommandLine parsed =
      diskcat::cli::ParseCommandLine(argc, argv, {}, diskcat::cli::LoneDash::kRefused);
  switch (parsed.action) {
    case diskcat::cli::Action::kHelp:
      return diskcat::cli::ShowHelp(diskcat::cataloguer::Usage());
    case diskcat::cli::Action::kVersion:
      return diskcat::cli::ShowVersion("diskcat");
    case diskcat::cli::Action::kUsageError:
      // One line, as every refused start of the cataloguer is.
      std::fprintf(stderr, "diskcat: %s (diskcat --help tells more)\n", parsed.error.c_str());
      return kCannotStart;
    case diskcat::cli::Action::kRun:
      break;
  }
  const std::vector<std::string>& arguments = parsed.operands;
  const std::string typed = arguments.empty() ? "" : arguments[0];
  const std::string tail = diskcat::cataloguer::MakeCommandTail(typed);
  diskcat::shell::ProcessEnvironment environment;
  diskcat::posix::DirectoryLock lock;
  diskcat::cataloguer::MasterAsRead master;
  // Each check may rely on the ones before it. They only look, but for the last two, which come
  // once nothing else can refuse, so that a refused start changes nothing: the undoing of an
  // append that a kill cut short, and the backup.
  const std::function<diskcat::cataloguer::Refusal()> start_checks[] = {
      [&] { return diskcat::cataloguer::CheckArgumentCount(arguments); },
      [&] { return diskcat::cataloguer::CheckMasterCatalogue(typed, tail); },
      [&] { return diskcat::cataloguer::CheckCurrentDirectoryWritable(); },
      [&] { return diskcat::cataloguer::LockCurrentDirectory(lock); },
      [&] { return diskcat::cataloguer::CheckWorkingFilesAreFiles(); },
      [&] { return diskcat::cataloguer::CheckInterpreter(diskcat::shell::InterpreterPath(environment, diskcat::shell::OwnDirectory())); },
      [&] { return diskcat::terminal::CheckTerminal(); },
      [&] { return diskcat::cataloguer::CheckBackupCanBeMade(); },
      [&] { return diskcat::cataloguer::SettleStartCatalogues(tail, master); },
      [&] { return diskcat::cataloguer::KeepEarlierCatalogue(); },
  };
  for (const auto& check : start_checks) {
    if (diskcat::cataloguer::Refusal refusal = check()) {
      std::fprintf(stderr, "%s\n", refusal->c_str());
      return kCannotStart;
    }
  }
  if (!master.notice.empty()) std::fprintf(stderr, "%s\n", master.notice.c_str());
  return RunCataloguer(tail, master);
}
