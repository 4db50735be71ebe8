#include "cli/option_rules.h"

#include <cstring>
#include <string_view>

namespace diskcat::cli {

std::string UnknownOptionMessage(int option_character, char** argv, int next_index) {
  // A short option inside a cluster ("-xq") is named alone; a long one by the argument it came in.
  if (option_character != 0) return std::string("unknown option '-") + static_cast<char>(option_character) + "'";
  return std::string("unknown option '") + argv[next_index - 1] + "'";
}

std::string MissingValueMessage(int option_character, char** argv, int next_index) {
  if (option_character != 0 && option_character < 256) {
    return std::string("option '-") + static_cast<char>(option_character) + "' needs a value";
  }
  return std::string("option '") + argv[next_index - 1] + "' needs a value";
}

bool IsStrayDash(const char* operand) { return std::strcmp(operand, "-") == 0; }

PlainArguments ParsePlainArguments(int argc, char** argv) {
  PlainArguments parsed;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options_ended || argument.empty() || argument[0] != '-') {
      parsed.operands.emplace_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      return {PlainArguments::Action::kHelp, {}, {}};
    } else if (argument == "--version") {
      return {PlainArguments::Action::kVersion, {}, {}};
    } else {
      return {PlainArguments::Action::kUsageError, {}, "unknown option '" + std::string(argument) + "'"};
    }
  }
  return parsed;
}

}  // namespace diskcat::cli
