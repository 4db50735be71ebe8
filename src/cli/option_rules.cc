#include "cli/option_rules.h"

#include <cstring>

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

}  // namespace diskcat::cli
