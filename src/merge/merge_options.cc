#include "merge/merge_options.h"

#include <getopt.h>

#include "cli/option_rules.h"

namespace diskcat::merge {
namespace {

enum OptionCode { kDryRunOption = 1000, kCreateOption, kForceOption, kHelpOption, kVersionOption };

const option kLongOptions[] = {
    {"dry-run", no_argument, nullptr, kDryRunOption},
    {"create", no_argument, nullptr, kCreateOption},
    {"force", no_argument, nullptr, kForceOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

MergeCommand UsageError(std::string error) {
  MergeCommand command;
  command.action = MergeCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

}  // namespace

const char kMergeUsage[] =
    "usage: diskcat-merge [OPTION]... MASTER RUN...\n"
    "\n"
    "Adds the diskettes of each RUN catalogue (a dirz.udt of diskcat), in order, to the master\n"
    "catalogue MASTER. A diskette whose volume name is already in MASTER replaces that entry in\n"
    "place (the newest listing wins); a new name is appended; each \"[]\" diskette is kept as its\n"
    "own; a listing identical to MASTER's leaves that diskette unchanged. Each replacement is\n"
    "shown with the files that go (-) and come (+). MASTER is rewritten whole and renamed into\n"
    "place; the previous MASTER is kept as a copy, MASTER.bak (or MASTER.bak.2, .bak.3, ...: an\n"
    "older backup is never replaced). A merge that changes no diskette leaves MASTER alone.\n"
    "\n"
    "  --dry-run   print what would be done and change nothing\n"
    "  --create    start MASTER when it does not exist\n"
    "  --force     replace MASTER even when it is read-only\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "  --          ends the options, for a MASTER or RUN that starts with -\n"
    "\n"
    "Exit status: 0 when MASTER was merged (or would be), 2 when nothing was changed because of\n"
    "an error.\n";

MergeCommand ParseMergeCommand(int argc, char** argv) {
  MergeCommand command;
  opterr = 0;
  optind = 0;  // glibc: starts afresh, the ordering taken from the option string again
  std::vector<std::string> operands;
  for (int code; (code = ::getopt_long(argc, argv, cli::kShortOptions, kLongOptions, nullptr)) != -1;) {
    switch (code) {
      case cli::kOperandCode:
        if (cli::IsStrayDash(optarg)) return UsageError("unknown option '-'");
        operands.emplace_back(optarg);
        break;
      case kDryRunOption:
        command.options.dry_run = true;
        break;
      case kCreateOption:
        command.options.create = true;
        break;
      case kForceOption:
        command.options.force = true;
        break;
      case kHelpOption:
      case 'h':
        command.action = MergeCommand::Action::kHelp;
        return command;
      case kVersionOption:
        command.action = MergeCommand::Action::kVersion;
        return command;
      default:
        return UsageError(cli::UnknownOptionMessage(optopt, argv, optind));
    }
  }
  operands.insert(operands.end(), argv + optind, argv + argc);
  if (operands.size() < 2) return UsageError("a MASTER and at least one RUN are needed");
  command.options.master = operands.front();
  command.options.runs.assign(operands.begin() + 1, operands.end());
  return command;
}

}  // namespace diskcat::merge
