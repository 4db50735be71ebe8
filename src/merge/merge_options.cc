#include "merge/merge_options.h"

#include <getopt.h>

namespace diskcat {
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
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 when MASTER was merged (or would be), 2 when nothing was changed because of\n"
    "an error.\n";

MergeCommand ParseMergeCommand(int argc, char** argv) {
  MergeCommand command;
  opterr = 0;
  optind = 1;
  for (int code; (code = ::getopt_long(argc, argv, ":", kLongOptions, nullptr)) != -1;) {
    switch (code) {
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
        command.action = MergeCommand::Action::kHelp;
        return command;
      case kVersionOption:
        command.action = MergeCommand::Action::kVersion;
        return command;
      default:
        return UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  if (argc - optind < 2) return UsageError("a MASTER and at least one RUN are needed");
  command.options.master = argv[optind];
  command.options.runs.assign(argv + optind + 1, argv + argc);
  return command;
}

}  // namespace diskcat
