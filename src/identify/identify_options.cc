/*
 * Turns the command line into an IdentifyCommand and holds the usage text. The shared parser in
 * cli takes the option table and returns an action, an error and the operands, which are then told
 * apart by position: the first is the index, the rest are DATs.
 */
#include "identify/identify_options.h"

namespace diskcat::identify {

const char kIdentifyUsage[] =
    "usage: diskcat-identify [OPTION]... INDEX DAT...\n"
    "\n"
    "Says what each diskette of the collection index INDEX (made by diskcat-scan\n"
    "--index) is, by the Logiqx DAT files DAT: the games whose every file it holds,\n"
    "found by hash whatever the names, as\n"
    "  [NAME] IMAGE: \"GAME\" in DAT\n"
    "else the games it holds part of (the best three), each with its files that are\n"
    "missing (-), there by name with other bytes (~), and extra on the diskette (+):\n"
    "  [NAME] IMAGE: near \"GAME\" in DAT: 3 of 4 files\n"
    "else \"unknown\". A DAT that is no datafile, or larger than 256 MiB, or declares\n"
    "entities, is refused.\n"
    "\n"
    "  --summary   per DAT the diskettes identified and near, then the unknown ones\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "  --          ends the options, for an INDEX or DAT that starts with -\n"
    "\n"
    "Exit status: 0 when every diskette was looked at, 2 on an error.\n";

IdentifyCommand ParseIdentifyCommand(int argc, char** argv) {
  IdentifyCommand command;
  IdentifyOptions& options = command.options;
  const std::vector<cli::Option> table = {cli::Flag("summary", options.summary)};
  cli::CommandLine line = cli::ParseCommandLine(argc, argv, table, cli::LoneDash::kRefused);
  // Any action but kRun returns before the operands are counted, so that it is not replaced by the
  // complaint about too few of them.
  if (line.action != cli::Action::kRun) return {line.action, {}, std::move(line.error)};
  // INDEX alone makes one operand and is refused, so front() and begin() + 1 below are valid and
  // `dats` gets at least one path.
  if (line.operands.size() < 2) return {cli::Action::kUsageError, {}, "an INDEX and at least one DAT are needed"};
  options.index = line.operands.front();
  options.dats.assign(line.operands.begin() + 1, line.operands.end());
  return command;
}

}  // namespace diskcat::identify
