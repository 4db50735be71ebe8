/*
 * Prints the help, version or usage error that a command line calls for and gives the exit status
 * to end with.
 */
#include "cli/command_answer.h"

#include <cstdio>
#include <string>

#include "cli/version.h"
#include "text/shown_file_name.h"

namespace diskcat::cli {

int ShowHelp(std::string_view help) {
  std::fwrite(help.data(), 1, help.size(), stdout);
  return 0;
}

int ShowVersion(std::string_view program) {
  const std::string line = std::string(program) + " " + kVersion + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

int ShowUsageError(std::string_view program, std::string_view error) {
  const std::string name(program);
  // Only the error is converted for display; the program name is printed as given.
  const std::string text = name + ": " + text::ShownFileName(error) + "\n(" + name + " --help tells more)\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return 2;
}

std::optional<int> AnswerCommandLine(std::string_view program, std::string_view help, Action action,
                                     std::string_view error) {
  switch (action) {
    case Action::kHelp: return ShowHelp(help);
    case Action::kVersion: return ShowVersion(program);
    case Action::kUsageError: return ShowUsageError(program, error);
    case Action::kRun: break;
  }
  // kRun ends up here. Help and version answer 0, so a caller must test whether there is a value,
  // not whether it is nonzero.
  return std::nullopt;
}

}  // namespace diskcat::cli
