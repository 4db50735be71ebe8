/*
 * Turns the arguments into a MergeCommand: the option table stores flags and removals in the
 * command's own options while the line is parsed, then the operands are split into MASTER and the
 * runs. A wrong count of operands becomes a usage error carried in the result, not an exception.
 */
#include "merge/merge_options.h"

namespace diskcat::merge {
namespace {

MergeCommand UsageError(std::string error) {
  MergeCommand command;
  command.action = MergeCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

// "NAME" or "[NAME]" as the volume line a catalogue holds for it.
std::string VolumeLineOf(std::string name) {
  // Both "A" and "[A]" give "[A]", and "[]" stays as it is. The size test keeps a lone "[" or "]"
  // from passing as a bracketed name.
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name;
  return "[" + name + "]";
}

}  // namespace

// The header's extern declaration gives this const array external linkage; without it the name
// would be local to this file and main.cc could not link to it.
const char kMergeUsage[] =
    "usage: diskcat-merge [OPTION]... MASTER RUN...\n"
    "       diskcat-merge --remove=NAME... [OPTION]... MASTER [RUN...]\n"
    "\n"
    "Adds the diskettes of each RUN catalogue (a dirz.udt of diskcat), in order, to\n"
    "the master catalogue MASTER. A diskette whose volume name is already in MASTER\n"
    "replaces that entry in place (the newest listing wins); a new name is\n"
    "appended; each \"[]\" diskette is kept as its own; a listing identical to\n"
    "MASTER's leaves that diskette unchanged. Each replacement is shown with the\n"
    "files that go (-) and come (+). MASTER is rewritten whole and renamed into\n"
    "place; the previous MASTER is kept as a copy, MASTER.bak (or MASTER.bak.2,\n"
    ".bak.3, ...: an older backup is never replaced). A merge that changes no\n"
    "diskette leaves MASTER alone.\n"
    "\n"
    "  --remove=NAME  take the diskette named NAME out of MASTER (may be given\n"
    "                 again); its files are shown going (-); a NAME that MASTER\n"
    "                 does not hold is an error that changes nothing\n"
    "  --dry-run      print what would be done and change nothing\n"
    "  --create       start MASTER when it does not exist\n"
    "  --force        replace MASTER even when it is read-only\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "  --             ends the options, for a MASTER or RUN that starts with -\n"
    "\n"
    "Exit status: 0 when MASTER was merged (or would be), 2 when nothing was\n"
    "changed because of an error.\n";

MergeCommand ParseMergeCommand(int argc, char** argv) {
  MergeCommand command;
  MergeOptions& options = command.options;
  const std::vector<cli::Option> table = {
      cli::Flag("dry-run", options.dry_run),
      cli::Flag("create", options.create),
      cli::Flag("force", options.force),
      {"remove", 0, true,
       [&options](const char* value) -> std::string {
         if (*value == '\0') return "--remove needs a volume name";
         options.removals.push_back(VolumeLineOf(value));
         return "";
       }},
  };
  // Nothing is read from standard input: a lone "-" is a slip.
  cli::CommandLine line = cli::ParseCommandLine(argc, argv, table, cli::LoneDash::kRefused);
  // Any action but a run goes back with default options; what the table has stored by then is
  // dropped.
  if (line.action != cli::Action::kRun) return {line.action, {}, std::move(line.error)};
  if (line.operands.empty()) return UsageError("a MASTER is needed");
  // One operand is enough when something is to be removed: "--remove=A M" gives master M and no
  // runs, while "M" alone is refused.
  if (line.operands.size() < 2 && options.removals.empty()) {
    return UsageError("a MASTER and at least one RUN (or --remove=NAME) are needed");
  }
  options.master = line.operands.front();
  // The check for no operands above keeps begin() + 1 within the vector. The runs stay in
  // command-line order, the order in which they are read.
  options.runs.assign(line.operands.begin() + 1, line.operands.end());
  return command;
}

}  // namespace diskcat::merge
