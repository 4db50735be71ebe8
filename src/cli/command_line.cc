#include "cli/command_line.h"

#include <getopt.h>

#include <string_view>

#include "cli/option_rules.h"

namespace diskcat::cli {
namespace {

// getopt_long's code for the long form of options[i]: above every byte, so that a code never
// stands for a letter.
constexpr int kFirstLongCode = 1000;
constexpr int kHelpCode = 999;
constexpr int kVersionCode = 998;

std::vector<option> LongOptions(const std::vector<Option>& options) {
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const int value = !options[i].takes_value ? no_argument
                      : options[i].value == Value::kOptional ? optional_argument
                                                             : required_argument;
    table.push_back({options[i].name, value, nullptr,
                     kFirstLongCode + static_cast<int>(i)});
  }
  table.push_back({"help", no_argument, nullptr, kHelpCode});
  table.push_back({"version", no_argument, nullptr, kVersionCode});
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

std::string ShortOptions(const std::vector<Option>& options) {
  std::string letters = kShortOptions;
  for (const Option& option : options) {
    if (option.letter == 0) continue;
    letters += option.letter;
    if (option.takes_value) letters += ':';
  }
  return letters;
}

// The index into `options` of what getopt_long returned, or -1 for none of them.
int OptionIndex(int code, const std::vector<Option>& options) {
  if (code >= kFirstLongCode && code < kFirstLongCode + static_cast<int>(options.size())) return code - kFirstLongCode;
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].letter != 0 && code == options[i].letter) return static_cast<int>(i);
  }
  return -1;
}

// getopt_long names a long option in `optopt` by its code (or 0 when it knows none): the message
// then quotes the argument as given; a letter is named alone, as it stood in its cluster.
int LetterOf(int optopt_value) { return optopt_value > 0 && optopt_value < 256 ? optopt_value : 0; }

Action HelpOrVersionAnywhere(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return Action::kHelp;
    if (argument == "--version") return Action::kVersion;
  }
  return Action::kRun;
}

CommandLine UsageError(std::string error) { return {Action::kUsageError, {}, std::move(error)}; }

}  // namespace

Option Flag(const char* name, bool& flag) {
  return {name, 0, false, [&flag](const char*) -> std::string {
            flag = true;
            return {};
          }};
}

CommandLine ParseCommandLine(int argc, char** argv, const std::vector<Option>& options, LoneDash lone_dash) {
  if (const Action asked = HelpOrVersionAnywhere(argc, argv); asked != Action::kRun) return {asked, {}, {}};
  const std::vector<option> long_options = LongOptions(options);
  const std::string short_options = ShortOptions(options);
  CommandLine command;
  opterr = 0;
  optind = 0;  // glibc: starts afresh, the ordering taken from the option string again
  for (int code; (code = ::getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr)) != -1;) {
    if (code == kOperandCode) {
      if (lone_dash == LoneDash::kRefused && IsStrayDash(optarg)) return UsageError("unknown option '-'");
      command.operands.emplace_back(optarg);
    } else if (code == 'h' || code == kHelpCode) {
      return {Action::kHelp, {}, {}};
    } else if (code == kVersionCode) {
      return {Action::kVersion, {}, {}};
    } else if (code == ':') {
      return UsageError(MissingValueMessage(LetterOf(optopt), argv, optind));
    } else if (const int index = OptionIndex(code, options); index >= 0) {
      std::string error = options[index].take(options[index].takes_value ? optarg : nullptr);
      if (!error.empty()) return UsageError(std::move(error));
    } else {
      return UsageError(UnknownOptionMessage(LetterOf(optopt), argv, optind));
    }
  }
  for (int i = optind; i < argc; ++i) command.operands.emplace_back(argv[i]);
  return command;
}

}  // namespace diskcat::cli
