#include "find/find_options.h"

#include <getopt.h>

#include <cstring>

namespace diskcat {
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

FindCommand TakeOperands(FindCommand command, int argc, char** argv) {
  FindOptions& options = command.options;
  if (options.under && options.under->empty()) return UsageError("--under needs a PATH");
  if (options.volume_pattern && options.volume_pattern->empty()) return UsageError("--volume needs a PATTERN");
  if (options.volumes) {
    if (options.duplicates || options.under) return UsageError("--volumes goes with neither --duplicates nor --under");
    if (argc - optind < 1) return UsageError("--volumes needs at least one CATALOGUE");
    options.catalogues.assign(argv + optind, argv + argc);
    return command;
  }
  if (argc - optind < 2) return UsageError("a PATTERN and at least one CATALOGUE are needed");
  options.pattern = argv[optind];
  // An empty pattern is a slip (an unset shell variable), never a request for everything.
  if (options.pattern.empty()) return UsageError("the PATTERN is empty ('*' lists every entry)");
  options.catalogues.assign(argv + optind + 1, argv + argc);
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
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 when something was found, 1 when nothing was, 2 on an error.\n";

FindCommand ParseFindCommand(int argc, char** argv) {
  FindCommand command;
  opterr = 0;
  optind = 1;
  // Options may come after the operands too (GNU order); "--" ends them before a pattern that
  // starts with "-".
  for (int code; (code = ::getopt_long(argc, argv, ":", kLongOptions, nullptr)) != -1;) {
    switch (code) {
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
        command.action = FindCommand::Action::kHelp;
        return command;
      case kVersionOption:
        command.action = FindCommand::Action::kVersion;
        return command;
      case ':':
        return UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
      default:
        return UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  return TakeOperands(std::move(command), argc, argv);
}

}  // namespace diskcat
