#include "scan/scan_options.h"

#include <charconv>
#include <string_view>

namespace diskcat::scan {

const char kScanUsage[] =
    "Usage: diskcat-scan [OPTIONS] -o RUN.CAT PATH...\n"
    "Catalogues many diskette images at once into RUN.CAT, in the format diskcat writes.\n"
    "PATH is an image, a folder of images (walked in name order) or an archive of images.\n"
    "\n"
    "  -o, --output=RUN.CAT     the run catalogue: created, or added to\n"
    "      --master=MASTER.CAT  what it holds is already catalogued\n"
    "      --clash=rename|skip|overwrite\n"
    "                           settles a clash (default rename: a name no catalogue holds)\n"
    "      --unlabelled=file-name|skip\n"
    "                           names an unlabelled image after its file (default), or skips it\n"
    "      --tree               lists whole trees (as DIRCMD=/S does)\n"
    "      --jobs=N             images read at once (default: the processors available)\n"
    "      --report=FILE        one JSON object per image\n"
    "  -h, --help               this text\n"
    "      --version            the version\n"
    "\n"
    "Exit status: 0 when every image was catalogued or already there, 1 when some were not,\n"
    "2 on a usage or fatal error.\n";

namespace {

// Options that take a value, and where each value goes.
struct ValueOption {
  std::string_view name;
  bool (*apply)(std::string_view value, ScanOptions& options, std::string& error);
};

bool ApplyOutput(std::string_view value, ScanOptions& o, std::string& error) {
  if (value.empty()) return error = "the run catalogue's name is empty", false;
  o.run_file = value;
  return true;
}
bool ApplyMaster(std::string_view value, ScanOptions& o, std::string& error) {
  if (value.empty()) return error = "the master catalogue's name is empty", false;
  o.master = std::string(value);
  return true;
}
bool ApplyReport(std::string_view value, ScanOptions& o, std::string& error) {
  if (value.empty()) return error = "the report's name is empty", false;
  o.report = std::string(value);
  return true;
}
bool ApplyClash(std::string_view value, ScanOptions& o, std::string& error) {
  if (value == "rename") o.clash = Clash::kRename;
  else if (value == "skip") o.clash = Clash::kSkip;
  else if (value == "overwrite") o.clash = Clash::kOverwrite;
  else return error = "--clash takes rename, skip or overwrite, not '" + std::string(value) + "'", false;
  return true;
}
bool ApplyUnlabelled(std::string_view value, ScanOptions& o, std::string& error) {
  if (value == "file-name") o.unlabelled = Unlabelled::kFileName;
  else if (value == "skip") o.unlabelled = Unlabelled::kSkip;
  else return error = "--unlabelled takes file-name or skip, not '" + std::string(value) + "'", false;
  return true;
}
bool ApplyJobs(std::string_view value, ScanOptions& o, std::string& error) {
  unsigned jobs = 0;
  const auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), jobs);
  if (err != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 256) {
    return error = "--jobs takes a number from 1 to 256, not '" + std::string(value) + "'", false;
  }
  o.jobs = jobs;
  return true;
}

constexpr ValueOption kValueOptions[] = {
    {"--output", ApplyOutput}, {"--master", ApplyMaster},         {"--report", ApplyReport},
    {"--clash", ApplyClash},   {"--unlabelled", ApplyUnlabelled}, {"--jobs", ApplyJobs},
};

ScanCommand UsageError(std::string error) {
  ScanCommand command;
  command.action = ScanCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

}  // namespace

ScanCommand ParseScanCommand(int argc, char** argv) {
  // --help and --version win wherever they stand, before anything else is looked at.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return {ScanCommand::Action::kHelp, {}, {}};
    if (arg == "--version") return {ScanCommand::Action::kVersion, {}, {}};
  }
  ScanCommand command;
  ScanOptions& options = command.options;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      options.paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--tree") {
      options.tree = true;
      continue;
    }
    std::string_view name = arg, value;
    bool has_value = false;
    if (arg == "-o") {
      name = "--output";
    } else if (arg.starts_with("-o") && !arg.starts_with("--")) {
      name = "--output";
      value = arg.substr(2);
      has_value = true;
    } else if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_value = true;
    }
    const ValueOption* option = nullptr;
    for (const ValueOption& candidate : kValueOptions) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) return UsageError("unknown option '" + std::string(arg) + "'");
    if (!has_value) {
      if (i + 1 >= argc) return UsageError(std::string(name) + " needs a value");
      value = argv[++i];
    }
    std::string error;
    if (!option->apply(value, options, error)) return UsageError(error);
  }
  if (options.run_file.empty()) return UsageError("no run catalogue given (-o RUN.CAT)");
  if (options.paths.empty()) return UsageError("no image, folder or archive given");
  return command;
}

}  // namespace diskcat::scan
