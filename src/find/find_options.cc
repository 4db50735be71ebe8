#include "find/find_options.h"

#include <cstring>

#include "text/utf8.h"

namespace diskcat::find {
namespace {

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
  // Duplicates are mostly wanted among all entries: a lone operand is then the catalogue.
  if (options.duplicates && operands.size() == 1) operands.insert(operands.begin(), "*");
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
    "       diskcat-find --duplicates [OPTION]... CATALOGUE\n"
    "\n"
    "Lists the entries of diskette catalogues (as diskcat writes them) whose name,\n"
    "as NAME.EXT or as its long name, matches the DOS wildcard PATTERN (* and ?,\n"
    "any case). '*' lists all. A PATTERN holding \\ (or /) is matched against the\n"
    "whole path: SRC\\LIB\\* is everything directly in SRC\\LIB (* and ? never cross\n"
    "a \\). A CATALOGUE '-' is standard input.\n"
    "\n"
    "  --volume=PATTERN  only diskettes whose volume name matches PATTERN\n"
    "  --under=PATH      only entries anywhere below the directory PATH (SRC\\LIB)\n"
    "  --volumes         one line per diskette instead: its volume name, files,\n"
    "                    directories, bytes in files and bytes free\n"
    "  --format=FORMAT   text (aligned, the default), csv (RFC 4180 with a header\n"
    "                    row) or json (one object per line)\n"
    "  --duplicates      groups of entries with equal name, size, date and time\n"
    "                    that are on more than one diskette (of every entry when\n"
    "                    a lone CATALOGUE is given)\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "  --                ends the options, for a PATTERN or CATALOGUE that starts\n"
    "                    with -\n"
    "\n"
    "Exit status: 0 when something was found, 1 when nothing was, 2 on an error.\n";

FindCommand ParseFindCommand(int argc, char** argv) {
  FindCommand command;
  FindOptions& options = command.options;
  const std::vector<cli::Option> table = {
      {"volume", 0, true, [&](const char* value) -> std::string {
         options.volume_pattern = value;
         return {};
       }},
      {"format", 0, true, [&](const char* value) -> std::string {
         const std::optional<HitFormat> format = FormatNamed(value);
         if (!format) return std::string("unknown format '") + value + "' (text, csv or json)";
         options.format = *format;
         return {};
       }},
      cli::Flag("duplicates", options.duplicates),
      {"under", 0, true, [&](const char* value) -> std::string {
         options.under = value;
         return {};
       }},
      cli::Flag("volumes", options.volumes),
  };
  // A lone "-" among the operands is standard input.
  cli::CommandLine line = cli::ParseCommandLine(argc, argv, table, cli::LoneDash::kOperand);
  if (line.action != cli::Action::kRun) return {line.action, {}, std::move(line.error)};
  return TakeOperands(std::move(command), std::move(line.operands));
}

}  // namespace diskcat::find
