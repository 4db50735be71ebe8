#include "report/report_options.h"

#include <getopt.h>

#include "cli/option_rules.h"

namespace diskcat::report {
namespace {

enum OptionCode { kHelpOption = 1000, kVersionOption };

const option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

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
    "Writes the diskettes of the catalogues (as diskcat writes them) as one self-contained HTML\n"
    "page: each diskette with its tree, its used and free space and the totals, the files that\n"
    "are on more than one diskette, and a search by diskcat-find's rules, also from the page's\n"
    "address (report.html#search=*.TXT). The page needs nothing but itself. A CATALOGUE '-' is\n"
    "standard input.\n"
    "\n"
    "  -o, --output=FILE  write the page to FILE (whole, or FILE keeps its old bytes);\n"
    "                     standard output without it\n"
    "  -h, --help         this text\n"
    "      --version      the version\n"
    "\n"
    "Exit status: 0 when the page was written, 2 on an error (a catalogue that cannot be read:\n"
    "then nothing is written).\n";

ReportCommand ParseReportCommand(int argc, char** argv) {
  ReportCommand command;
  opterr = 0;
  optind = 1;
  for (int code; (code = ::getopt_long(argc, argv, ":o:h", kLongOptions, nullptr)) != -1;) {
    switch (code) {
      case 'o':
        if (*optarg == '\0') return UsageError("-o needs a FILE");
        command.output = optarg;
        break;
      case 'h':
      case kHelpOption:
        command.action = ReportCommand::Action::kHelp;
        return command;
      case kVersionOption:
        command.action = ReportCommand::Action::kVersion;
        return command;
      case ':':
        return UsageError(cli::MissingValueMessage(optopt, argv, optind));
      default:
        return UsageError(cli::UnknownOptionMessage(optopt, argv, optind));
    }
  }
  if (optind >= argc) return UsageError("at least one CATALOGUE is needed");
  command.catalogues.assign(argv + optind, argv + argc);
  return command;
}

}  // namespace diskcat::report
