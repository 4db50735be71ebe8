#pragma once
// The option rules every program follows, as Linux users expect them: -h is --help, "--" ends the
// options (for a name that starts with '-'), and any other argument before it that starts with
// '-' and is no option is a usage error, refused before anything changes.

#include <string>

namespace diskcat::cli {

// For getopt_long: operands come back in order as kOperandCode (so that one before "--" can be
// told from one after it), a missing value as ':', and -h as 'h'.
inline constexpr char kShortOptions[] = "-:h";
inline constexpr int kOperandCode = 1;

// The message for what getopt_long returned '?' for; `optopt` and `optind` as getopt_long left them.
std::string UnknownOptionMessage(int option_character, char** argv, int next_index);
// The message for a ':' (an option without its value).
std::string MissingValueMessage(int option_character, char** argv, int next_index);

// An operand that getopt_long passes on as one, though the rules take it for an option ("-").
bool IsStrayDash(const char* operand);

}  // namespace diskcat::cli
