#pragma once
// The one way the collection programs read their command lines, by the rules of option_rules.h:
// GNU options, before or after the operands (--name=VALUE or --name VALUE, -xVALUE or -x VALUE,
// a long name shortened as long as it stays unique); -h and --help; --version; "--" ends the
// options. --help, -h and --version win wherever they stand before "--", before anything else is
// looked at: whoever asks for help gets it, whatever else the line holds.

#include <functional>
#include <string>
#include <vector>

namespace diskcat::cli {

// What a command line asks for: the program's work, or only its help, its version, or a usage error.
enum class Action { kRun, kHelp, kVersion, kUsageError };

// Whether an option that takes a value may stand without one: then only --name=VALUE gives it.
enum class Value { kRequired, kOptional };

// One option besides --help, -h and --version.
struct Option {
  const char* name;  // the long name, without "--"
  char letter;       // the short form, or 0 for none
  bool takes_value;
  // Takes the option and its value (nullptr for an option without one); returns the usage error,
  // or nothing when the option is good.
  std::function<std::string(const char* value)> take;
  Value value = Value::kRequired;
};

// An option without a value that sets `flag`, which must outlive the parse.
Option Flag(const char* name, bool& flag);

// Whether a lone "-" is an operand (standard input, or a name) or refused as an unknown option.
enum class LoneDash { kOperand, kRefused };

struct CommandLine {
  Action action = Action::kRun;
  std::vector<std::string> operands;  // in order
  std::string error;                  // for kUsageError
};

CommandLine ParseCommandLine(int argc, char** argv, const std::vector<Option>& options, LoneDash lone_dash);

}  // namespace diskcat::cli
