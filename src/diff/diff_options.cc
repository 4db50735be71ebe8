/*
 * Turns the arguments of diskcat-diff into a command to run, or into the help, version or error
 * action to take instead. The shared parser handles the options through a table, and the checks on
 * the two operands follow here.
 */
#include "diff/diff_options.h"

#include <cstring>
#include <vector>

namespace diskcat::diff {

// The format names given here have to match those accepted in ParseDiffCommand.
const char kDiffUsage[] =
    "usage: diskcat-diff [OPTION]... OLD NEW\n"
    "\n"
    "Says what changed from OLD to NEW, each a catalogue (a master catalogue or a\n"
    "dirz.udt) or a collection index (diskcat-scan --index), in any mix, told by\n"
    "their content: the diskettes gone (- [NAME]), changed (~ [NAME]) and added\n"
    "(+ [NAME]), matched by volume name, and for each changed one its files that go\n"
    "(  - PATH), come (  + PATH) and change (  ~ PATH). A file changes when its\n"
    "bytes do, by hash when both sides have hashes (two indexes), else when its size\n"
    "or date and time do. A catalogue of root listings (not DIRCMD=/S) compares the\n"
    "root's entries only.\n"
    "\n"
    "  --format=FORMAT  text (the default), csv (RFC 4180 with a header) or json\n"
    "  -h, --help       this text\n"
    "  --version        the version\n"
    "  --               ends the options, for an OLD or NEW that starts with -\n"
    "\n"
    "Exit status: 0 when they are the same, 1 when they differ, 2 on an error.\n";

DiffCommand ParseDiffCommand(int argc, char** argv) {
  DiffCommand command;
  // A reference into the command being returned, so what the option handler stores is already in
  // the result.
  DiffOptions& options = command.options;
  const std::vector<cli::Option> table = {
      {"format", 0, true, [&options](const char* value) -> std::string {
         // The handler answers with an error text, and an empty one means the value was accepted.
         // The comparison is exact, so "JSON" is refused.
         if (std::strcmp(value, "text") == 0) options.format = DiffFormat::kText;
         else if (std::strcmp(value, "csv") == 0) options.format = DiffFormat::kCsv;
         else if (std::strcmp(value, "json") == 0) options.format = DiffFormat::kJson;
         else return std::string("unknown format '") + value + "' (text, csv or json)";
         return "";
       }},
  };
  // "-" is standard input, as diff takes it, for one of the two.
  cli::CommandLine line = cli::ParseCommandLine(argc, argv, table, cli::LoneDash::kOperand);
  // Returned before the operands are counted, so asking for help does not also require OLD and
  // NEW.
  if (line.action != cli::Action::kRun) return {line.action, {}, std::move(line.error)};
  if (line.operands.size() != 2) return {cli::Action::kUsageError, {}, "an OLD and a NEW are needed, no more"};
  // One stream cannot supply both sides, since what the first reading takes is gone for the
  // second.
  if (line.operands[0] == "-" && line.operands[1] == "-") {
    return {cli::Action::kUsageError, {}, "standard input can be only one of OLD and NEW"};
  }
  options.old_file = line.operands[0];
  options.new_file = line.operands[1];
  return command;
}

}  // namespace diskcat::diff
