/*
 * Turns the arguments of diskcat-report into a ReportCommand and holds the usage text. The
 * splitting of options and operands is left to cli::ParseCommandLine, which gets a table with this
 * program's own option; the code here then adds the rule that at least one operand must be there.
 * A failure comes back as a command with kUsageError and a text, and nothing is printed here.
 */
#include "report/report_options.h"

namespace diskcat::report {
namespace {

ReportCommand UsageError(std::string error) {
  ReportCommand command;
  command.action = ReportCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

}  // namespace

const char kReportUsage[] =
    "usage: diskcat-report [-o FILE] CATALOGUE...\n"
    "\n"
    "Writes the diskettes of the catalogues (as diskcat writes them) or collection\n"
    "indexes (diskcat-scan --index) as one self-contained HTML page: pictures of the\n"
    "collection, the diskettes sortable and filterable with their used and free\n"
    "space and their trees, the files that are on more than one diskette, and a\n"
    "search by diskcat-find's rules whose hits link to their place in their tree,\n"
    "also from the page's address (report.html#search=*.TXT). From an index the page\n"
    "also shows images, copies, serial numbers, file systems, damage, types and\n"
    "hashes. The page needs nothing but itself. A CATALOGUE '-' is standard input.\n"
    "\n"
    "  -o, --output=FILE  write the page to FILE (whole, or FILE keeps its old\n"
    "                     bytes); standard output without it\n"
    "  -h, --help         this text\n"
    "      --version      the version\n"
    "\n"
    "Exit status: 0 when the page was written, 2 on an error (a catalogue that\n"
    "cannot be read: then nothing is written).\n";

ReportCommand ParseReportCommand(int argc, char** argv) {
  ReportCommand command;
  const std::vector<cli::Option> table = {
      {"output", 'o', true, [&](const char* value) -> std::string {
         // The lambda writes straight into `command`, which therefore has to outlive the parsing.
         // An empty value, as in --output=, is answered with an error text.
         if (*value == '\0') return "-o needs a FILE";
         command.output = value;
         return {};
       }},
  };
  // A lone "-" among the operands is standard input.
  cli::CommandLine line = cli::ParseCommandLine(argc, argv, table, cli::LoneDash::kOperand);
  // Whatever is not a run returns before the operands are counted, so --help needs no CATALOGUE.
  // The braces follow ReportCommand's field order: action, output, catalogues, error.
  if (line.action != cli::Action::kRun) return {line.action, {}, {}, std::move(line.error)};
  if (line.operands.empty()) return UsageError("at least one CATALOGUE is needed");
  command.catalogues = std::move(line.operands);
  return command;
}

}  // namespace diskcat::report
