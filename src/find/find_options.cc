/*
 * Turns the command line into a FindCommand. ParseFindCommand builds a table of options whose
 * callbacks fill in one FindOptions, has cli::ParseCommandLine go over the arguments, and passes
 * the operands to TakeOperands. Callbacks refuse some bad values at once; the checks that combine
 * options or need the operands wait for TakeOperands, when the order of the options no longer
 * matters. Either stage can end in a kUsageError with its text.
 */
#include "find/find_options.h"

#include <cstring>

#include "text/utf8.h"

namespace diskcat::find {
namespace {

// Names are compared exactly, so `CSV` is unknown, and kAligned goes by the name text. An unknown
// name gives nullopt, and the caller words the error.
std::optional<HitFormat> FormatNamed(const char* name) {
  if (std::strcmp(name, "text") == 0) return HitFormat::kAligned;
  if (std::strcmp(name, "csv") == 0) return HitFormat::kCsv;
  if (std::strcmp(name, "json") == 0) return HitFormat::kJson;
  if (std::strcmp(name, "dat") == 0) return HitFormat::kDat;
  if (std::strcmp(name, "dfxml") == 0) return HitFormat::kDfxml;
  if (std::strcmp(name, "sums") == 0) return HitFormat::kSums;
  return std::nullopt;
}

FindCommand UsageError(std::string error) {
  FindCommand command;
  command.action = FindCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

// Checks the options against each other and splits the operands into pattern and catalogues. The
// first broken rule is the one reported, so the order of the tests decides which message a command
// with several faults gets.
FindCommand TakeOperands(FindCommand command, std::vector<std::string> operands) {
  FindOptions& options = command.options;
  // The optional tells an option that was not given from one given with empty text, and only the
  // latter is an error.
  if (options.under && options.under->empty()) return UsageError("--under needs a PATH");
  if (options.volume_pattern && options.volume_pattern->empty()) return UsageError("--volume needs a PATTERN");
  // Patterns and paths are text, read as a Linux command line gives it; catalogue names are file names.
  if (options.volume_pattern && !text::IsUtf8(*options.volume_pattern)) return UsageError("the --volume PATTERN is not UTF-8");
  if (options.under && !text::IsUtf8(*options.under)) return UsageError("the --under PATH is not UTF-8");
  // With a --type pattern ContentsOption is never empty, so the pattern is always tested; without
  // one the empty default passes.
  if (!options.ContentsOption().empty() && !text::IsUtf8(options.type_pattern.value_or(""))) {
    return UsageError("the --type PATTERN is not UTF-8");
  }
  if (options.volumes) {
    if (options.duplicates || options.under) return UsageError("--volumes goes with neither --duplicates nor --under");
    // ContentsOption also covers the three export formats, so --volumes --format=dat ends here.
    if (!options.ContentsOption().empty()) return UsageError("--volumes goes with no " + options.ContentsOption());
  }
  const bool exporting = options.format == HitFormat::kDat || options.format == HitFormat::kDfxml ||
                         options.format == HitFormat::kSums;
  if (exporting && (options.duplicates || options.volumes)) {
    return UsageError("--format=dat, dfxml or sums goes with neither --duplicates nor --volumes");
  }
  // Every operand is a catalogue here, as --volumes takes no pattern; this has to come before the
  // lines that take the first operand as one.
  if (options.volumes) {
    if (operands.empty()) return UsageError("--volumes needs at least one CATALOGUE");
    options.catalogues = std::move(operands);
    return command;
  }
  // Duplicates are mostly wanted among all entries: a lone operand is then the catalogue.
  if (options.duplicates && operands.size() == 1) operands.insert(operands.begin(), "*");
  // With --duplicates, a lone A.IDX has become `*` and A.IDX by now and passes; without it a
  // single operand fails.
  if (operands.size() < 2) return UsageError("a PATTERN and at least one CATALOGUE are needed");
  options.pattern = operands.front();
  // An empty pattern is a slip (an unset shell variable), never a request for everything.
  if (options.pattern.empty()) return UsageError("the PATTERN is empty ('*' lists every entry)");
  if (!text::IsUtf8(options.pattern)) return UsageError("the PATTERN is not UTF-8");
  options.catalogues.assign(operands.begin() + 1, operands.end());
  return command;
}

// True for empty text as well; the test of the length in TakeHash is what refuses that.
bool IsHex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// Returns the error text, or an empty string once the hash is added. Besides the digits only the
// length is tested, so 8 digits pass and 9 do not.
std::string TakeHash(std::string_view value, std::vector<std::string>& hashes) {
  const std::size_t length = value.size();
  if (!IsHex(value) || (length != 8 && length != 32 && length != 40 && length != 64)) {
    return "--hash needs the hexadecimal digits of a CRC32, MD5, SHA-1 or SHA-256 (8, 32, 40 or 64)";
  }
  std::string hash(value);
  // Only A to F need changing, as IsHex let nothing but hexadecimal digits through: `C` becomes
  // `c`, so both spellings end up as the same hash.
  for (char& c : hash) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  hashes.push_back(std::move(hash));
  return {};
}

}  // namespace

// The order of the tests decides which option is named, not the order on the command line: --type
// with --hash gives --hash. Plain --duplicates and the formats text, csv and json are not here,
// since a catalogue can answer them too.
std::string FindOptions::ContentsOption() const {
  if (!hashes.empty()) return "--hash";
  if (hashes_from) return "--hashes-from";
  if (duplicates_by_content) return "--duplicates=content";
  if (damaged) return "--damaged";
  if (deleted) return "--deleted";
  if (hidden) return "--hidden";
  if (type_pattern) return "--type";
  if (image) return "--image";
  if (format == HitFormat::kDat) return "--format=dat";
  if (format == HitFormat::kDfxml) return "--format=dfxml";
  if (format == HitFormat::kSums) return "--format=sums";
  return "";
}

// The header's extern declaration gives this array external linkage, which a const at namespace
// scope would otherwise lack.
const char kFindUsage[] =
    "usage: diskcat-find [OPTION]... PATTERN CATALOGUE...\n"
    "       diskcat-find --volumes [OPTION]... CATALOGUE...\n"
    "       diskcat-find --duplicates [OPTION]... CATALOGUE\n"
    "\n"
    "Lists the entries of diskette catalogues (as diskcat writes them) whose name,\n"
    "as NAME.EXT or as its long name, matches the DOS wildcard PATTERN (* and ?,\n"
    "any case). '*' lists all. A PATTERN holding \\ (or /) is matched against the\n"
    "whole path: SRC\\LIB\\* is everything directly in SRC\\LIB (* and ? never cross\n"
    "a \\). A CATALOGUE '-' is standard input. A CATALOGUE may also be a collection\n"
    "index (made by diskcat-scan), told by its content: its hidden, system and\n"
    "deleted entries are hits only with --hidden and --deleted.\n"
    "\n"
    "  --volume=PATTERN  only diskettes whose volume name matches PATTERN\n"
    "  --under=PATH      only entries anywhere below the directory PATH (SRC\\LIB)\n"
    "  --volumes         one line per diskette instead: its volume name, files,\n"
    "                    directories, bytes in files and bytes free\n"
    "  --format=FORMAT   text (aligned, the default), csv (RFC 4180 with a header\n"
    "                    row) or json (one object per line); from an index also\n"
    "                    dat (Logiqx datafile), dfxml (Digital Forensics XML) or\n"
    "                    sums (lines for sha1sum -c, as VOLUME/PATH)\n"
    "  --duplicates      groups of entries with equal name, size, date and time\n"
    "                    that are on more than one diskette (of every entry when\n"
    "                    a lone CATALOGUE is given)\n"
    "\n"
    "Only an index holds contents; these need one:\n"
    "  --hash=HEX        only files whose CRC32, MD5, SHA-1 or SHA-256 (told by its\n"
    "                    length) is HEX; may be given again\n"
    "  --hashes-from=FILE  the same for each line's hash of FILE (as sha1sum and\n"
    "                    md5sum write them)\n"
    "  --duplicates=content  groups of files (not empty) with the same bytes,\n"
    "                    whatever their names and dates\n"
    "  --damaged         only entries hit by bad sectors or a broken cluster chain\n"
    "  --deleted         only deleted entries\n"
    "  --hidden          only entries with the hidden or system attribute\n"
    "  --type=PATTERN    only files whose type (libmagic's words) matches PATTERN\n"
    "                    (* and ?, any case): '*executable*'\n"
    "  --image           each hit also names its image file (csv and json always do)\n"
    "\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "  --                ends the options, for a PATTERN or CATALOGUE that starts\n"
    "                    with -\n"
    "\n"
    "Exit status: 0 when something was found, 1 when nothing was, 2 on an error.\n";

FindCommand ParseFindCommand(int argc, char** argv) {
  FindCommand command;
  FindOptions& options = command.options;
  // The callbacks hold references into `command`, so it must stay in place until parsing is over.
  // Each returns an empty string to accept its value, or the text of the error.
  std::vector<cli::Option> table = {
      {"volume", 0, true, [&](const char* value) -> std::string {
         // A repeated option replaces the earlier value, while --hash collects them.
         options.volume_pattern = value;
         return {};
       }},
      {"format", 0, true, [&](const char* value) -> std::string {
         const std::optional<HitFormat> format = FormatNamed(value);
         if (!format) return std::string("unknown format '") + value + "' (text, csv, json, dat, dfxml or sums)";
         options.format = *format;
         return {};
       }},
      {"duplicates", 0, true, [&](const char* value) -> std::string {
         options.duplicates = true;
         // A bare --duplicates comes without a value, so the null test has to precede strcmp. The
         // flag is set before that, as --duplicates=content asks for groups too.
         if (value == nullptr) return {};
         if (std::strcmp(value, "content") != 0) return std::string("unknown --duplicates rule '") + value + "' (content)";
         options.duplicates_by_content = true;
         return {};
       }, cli::Value::kOptional},
      {"under", 0, true, [&](const char* value) -> std::string {
         options.under = value;
         return {};
       }},
      cli::Flag("volumes", options.volumes),
  };
  table.push_back({"hash", 0, true, [&](const char* value) { return TakeHash(value, options.hashes); }});
  table.push_back({"hashes-from", 0, true, [&](const char* value) -> std::string {
                     if (*value == '\0') return "--hashes-from needs a FILE";
                     options.hashes_from = value;
                     return {};
                   }});
  table.push_back({"type", 0, true, [&](const char* value) -> std::string {
                     if (*value == '\0') return "--type needs a PATTERN";
                     options.type_pattern = value;
                     return {};
                   }});
  table.push_back(cli::Flag("damaged", options.damaged));
  table.push_back(cli::Flag("deleted", options.deleted));
  table.push_back(cli::Flag("hidden", options.hidden));
  table.push_back(cli::Flag("image", options.image));
  // A lone "-" among the operands is standard input.
  cli::CommandLine line = cli::ParseCommandLine(argc, argv, table, cli::LoneDash::kOperand);
  // Help, the version and usage errors leave here before the operands are looked at, so --help
  // needs no PATTERN.
  if (line.action != cli::Action::kRun) return {line.action, {}, std::move(line.error)};
  return TakeOperands(std::move(command), std::move(line.operands));
}

}  // namespace diskcat::find
