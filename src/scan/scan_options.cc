/*
 * Turns the command line into a ScanCommand. A table ties each option to a callback that stores
 * its value in the command's options or returns an error text, an empty text meaning that the
 * value was taken. The parser runs the table and gives back an action and the operands; rules that
 * involve several options are checked only after that, once all of them are known. Errors are
 * returned in the command, not thrown, and no file is opened here.
 */
#include "scan/scan_options.h"

#include <charconv>
#include <functional>
#include <string_view>

namespace diskcat::scan {

// A const at namespace scope is private to its file unless declared extern before; the header's
// declaration makes this one visible to main.
const char kScanUsage[] =
    "Usage: diskcat-scan [OPTIONS] -o RUN.CAT PATH...\n"
    "       diskcat-scan [OPTIONS] -o RUN.CAT --files-from=FILE [PATH...]\n"
    "Catalogues many diskette images at once into RUN.CAT, in the format diskcat\n"
    "writes. PATH is an image, a folder of images (walked in name order) or an\n"
    "archive of images.\n"
    "\n"
    "  -o, --output=RUN.CAT     the run catalogue: created, or added to\n"
    "      --master=MASTER.CAT  what it holds is already catalogued\n"
    "      --clash=rename|skip|overwrite\n"
    "                           settles a clash (default rename: a name no\n"
    "                           catalogue holds)\n"
    "      --unlabelled=file-name|skip\n"
    "                           names an unlabelled image after its file\n"
    "                           (default), or skips it\n"
    "      --tree               lists whole trees (as DIRCMD=/S does)\n"
    "      --all                lists hidden and system entries too (as DIRCMD=/A\n"
    "                           does)\n"
    "      --index=FILE         records every image, diskette and entry in the\n"
    "                           SQLite index FILE\n"
    "      --prune              removes the index rows of images gone from the\n"
    "                           scanned paths (without it they are marked missing)\n"
    "      --files-from=FILE    reads more paths from FILE, one a line (- for\n"
    "                           standard input)\n"
    "  -0, --null               the paths in FILE end with NUL bytes, not line ends\n"
    "      --jobs=N             images read at once (default: the processors\n"
    "                           available)\n"
    "      --report=FILE        one JSON object per image\n"
    "  -h, --help               this text\n"
    "      --version            the version\n"
    "\n"
    "Exit status: 0 when every image was catalogued or already there, 1 when some\n"
    "were not, 2 on a usage or fatal error.\n";

namespace {

// Returns an empty string once `clash` is set, otherwise the message for the user, with `clash`
// left as it was.
std::string TakeClash(std::string_view value, Clash& clash) {
  if (value == "rename") clash = Clash::kRename;
  else if (value == "skip") clash = Clash::kSkip;
  else if (value == "overwrite") clash = Clash::kOverwrite;
  else return "--clash takes rename, skip or overwrite, not '" + std::string(value) + "'";
  return {};
}

std::string TakeUnlabelled(std::string_view value, Unlabelled& unlabelled) {
  if (value == "file-name") unlabelled = Unlabelled::kFileName;
  else if (value == "skip") unlabelled = Unlabelled::kSkip;
  else return "--unlabelled takes file-name or skip, not '" + std::string(value) + "'";
  return {};
}

// Parses into a local first, so that a refused value leaves `jobs` alone. Its default 0, which
// stands for the available processors, cannot be given by hand: --jobs=0 is refused.
std::string TakeJobs(std::string_view value, unsigned& jobs) {
  unsigned taken = 0;
  const auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), taken);
  // Comparing `end` refuses trailing text: "8x" parses as 8 but stops at the x. An empty value, a
  // sign or a number too large for unsigned sets `err`, and 257 fails the range.
  if (err != std::errc() || end != value.data() + value.size() || taken < 1 || taken > 256) {
    return "--jobs takes a number from 1 to 256, not '" + std::string(value) + "'";
  }
  jobs = taken;
  return {};
}

// The value of an option that names a file; `what` says whose name it is when it is empty.
cli::Option FileNameOption(const char* name, char letter, const char* what, std::function<void(std::string)> keep) {
  // The callback outlives this call, so it owns `keep` by move; `what` is kept as a bare pointer
  // and must point to lasting text, as the literals passed below do.
  return {name, letter, true, [what, keep = std::move(keep)](const char* value) -> std::string {
            if (*value == '\0') return std::string("the ") + what + " name is empty";
            keep(value);
            return {};
          }};
}

// The options of the returned command are the defaults, not those parsed so far.
ScanCommand UsageError(std::string error) {
  ScanCommand command;
  command.action = ScanCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

}  // namespace

ScanCommand ParseScanCommand(int argc, char** argv) {
  ScanCommand command;
  ScanOptions& options = command.options;
  // The callbacks write through references into `command`, so the table must not be used after
  // this function returns.
  const std::vector<cli::Option> table = {
      FileNameOption("output", 'o', "run catalogue's", [&](std::string name) { options.run_file = std::move(name); }),
      FileNameOption("master", 0, "master catalogue's", [&](std::string name) { options.master = std::move(name); }),
      FileNameOption("report", 0, "report's", [&](std::string name) { options.report = std::move(name); }),
      {"clash", 0, true, [&](const char* value) { return TakeClash(value, options.clash); }},
      {"unlabelled", 0, true, [&](const char* value) { return TakeUnlabelled(value, options.unlabelled); }},
      {"jobs", 0, true, [&](const char* value) { return TakeJobs(value, options.jobs); }},
      cli::Flag("tree", options.tree),
      cli::Flag("all", options.all),
      FileNameOption("index", 0, "index's", [&](std::string name) { options.index = std::move(name); }),
      cli::Flag("prune", options.prune),
      FileNameOption("files-from", 0, "file of paths'", [&](std::string name) { options.files_from = std::move(name); }),
      {"null", '0', false, [&](const char*) { return options.null_separated = true, std::string(); }},
  };
  cli::CommandLine line = cli::ParseCommandLine(argc, argv, table, cli::LoneDash::kOperand);
  // Any other action returns before the checks below, so a command line that asks for no scan is
  // not refused for lacking -o.
  if (line.action != cli::Action::kRun) return {line.action, {}, std::move(line.error)};
  options.paths = std::move(line.operands);
  if (options.run_file.empty()) return UsageError("no run catalogue given (-o RUN.CAT)");
  // Paths may come from operands, from --files-from or from both. The list file is not read yet,
  // so one that turns out empty passes here.
  if (options.paths.empty() && !options.files_from) return UsageError("no image, folder or archive given");
  // Pruning removes index rows, so without an index it would have nothing to work on.
  if (options.prune && !options.index) return UsageError("--prune needs --index");
  if (options.null_separated && !options.files_from) return UsageError("-0 needs --files-from");
  return command;
}

}  // namespace diskcat::scan
