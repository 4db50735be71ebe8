#include "find/find_options.h"

#include <getopt.h>

#include <cstring>

#include "cli/option_rules.h"
#include "text/utf8.h"

namespace diskcat::find {
namespace {

enum OptionCode {
  kVolumeOption = 1000,
  kFormatOption,
  kDuplicatesOption,
  kUnderOption,
  kVolumesOption,
  kHelpOption,
  kVersionOption
};

const option kLongOptions[] = {
    {"volume", required_argument, nullptr, kVolumeOption},
    {"format", required_argument, nullptr, kFormatOption},
    {"duplicates", no_argument, nullptr, kDuplicatesOption},
    {"under", required_argument, nullptr, kUnderOption},
    {"volumes", no_argument, nullptr, kVolumesOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

std::optional<HitFormat> FormatNamed(const char* name) {
  if (std::strcmp(name, "text") == 0) return HitFormat::kAligned;
  if (std::strcmp(name, "csv") == 0) return HitFormat::kCsv;
  if (std::strcmp(name, "json") == 0) return HitFormat::kJson;
  return std::nullopt;
}

FindCommand UsageError(std::string error) {
  FindCommand command;
  command.action = FindCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

FindCommand TakeOperands(FindCommand command, std::vector<std::string> operands) {
  FindOptions& options = command.options;
  if (options.under && options.under->empty()) return UsageError("--under needs a PATH");
  if (options.volume_pattern && options.volume_pattern->empty()) return UsageError("--volume needs a PATTERN");
  // Patterns and paths are text, read as a Linux command line gives it; catalogue names are file names.
  if (options.volume_pattern && !text::IsUtf8(*options.volume_pattern)) return UsageError("the --volume PATTERN is not UTF-8");
  if (options.under && !text::IsUtf8(*options.under)) return UsageError("the --under PATH is not UTF-8");
  if (options.volumes) {
    if (options.duplicates || options.under) return UsageError("--volumes goes with neither --duplicates nor --under");
    if (operands.empty()) return UsageError("--volumes needs at least one CATALOGUE");
    options.catalogues = std::move(operands);
    return command;
  }
  if (operands.size() < 2) return UsageError("a PATTERN and at least one CATALOGUE are needed");
  options.pattern = operands.front();
  // An empty pattern is a slip (an unset shell variable), never a request for everything.
  if (options.pattern.empty()) return UsageError("the PATTERN is empty ('*' lists every entry)");
  if (!text::IsUtf8(options.pattern)) return UsageError("the PATTERN is not UTF-8");
  options.catalogues.assign(operands.begin() + 1, operands.end());
  return command;
}

}  // namespace

const char kFindUsage[] =
    "usage: diskcat-find [OPTION]... PATTERN CATALOGUE...\n"
    "       diskcat-find --volumes [OPTION]... CATALOGUE...\n"
    "\n"
    "Lists the entries of diskette catalogues (as diskcat writes them) whose name, as NAME.EXT\n"
    "or as its long name, matches the DOS wildcard PATTERN (* and ?, any case). '*' lists all.\n"
    "A PATTERN holding \\ (or /) is matched against the whole path: SRC\\LIB\\* is everything\n"
    "directly in SRC\\LIB (* and ? never cross a \\). A CATALOGUE '-' is standard input.\n"
    "\n"
    "  --volume=PATTERN  only diskettes whose volume name matches PATTERN\n"
    "  --under=PATH      only entries anywhere below the directory PATH (SRC\\LIB)\n"
    "  --volumes         one line per diskette instead: its volume name, files, directories,\n"
    "                    bytes in files and bytes free\n"
    "  --format=FORMAT   text (aligned, the default), csv (RFC 4180 with a header row)\n"
    "                    or json (one object per line)\n"
    "  --duplicates      groups of entries with equal name, size, date and time that are\n"
    "                    on more than one diskette\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "  --                ends the options, for a PATTERN or CATALOGUE that starts with -\n"
    "\n"
    "Exit status: 0 when something was found, 1 when nothing was, 2 on an error.\n";

FindCommand ParseFindCommand(int argc, char** argv) {
  FindCommand command;
  opterr = 0;
  optind = 0;  // glibc: starts afresh, the ordering taken from the option string again
  // Options may come after the operands too (GNU order); "--" ends them before a pattern that
  // starts with "-".
  std::vector<std::string> operands;
  for (int code; (code = ::getopt_long(argc, argv, cli::kShortOptions, kLongOptions, nullptr)) != -1;) {
    switch (code) {
      case cli::kOperandCode:  // a lone "-" among them is standard input
        operands.emplace_back(optarg);
        break;
      case kVolumeOption:
        command.options.volume_pattern = optarg;
        break;
      case kFormatOption:
        if (auto format = FormatNamed(optarg)) {
          command.options.format = *format;
          break;
        }
        return UsageError(std::string("unknown format '") + optarg + "' (text, csv or json)");
      case kDuplicatesOption:
        command.options.duplicates = true;
        break;
      case kUnderOption:
        command.options.under = optarg;
        break;
      case kVolumesOption:
        command.options.volumes = true;
        break;
      case kHelpOption:
      case 'h':
        command.action = FindCommand::Action::kHelp;
        return command;
      case kVersionOption:
        command.action = FindCommand::Action::kVersion;
        return command;
      case ':':
        return UsageError(cli::MissingValueMessage(optopt, argv, optind));
      default:
        return UsageError(cli::UnknownOptionMessage(optopt, argv, optind));
    }
  }
  operands.insert(operands.end(), argv + optind, argv + argc);
  return TakeOperands(std::move(command), std::move(operands));
}

}  // namespace diskcat::find
