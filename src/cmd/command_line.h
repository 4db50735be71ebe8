#pragma once
// A command line as the interpreter receives it: the command word, its arguments and the
// redirections, which DOS accepts anywhere on the line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskcat::cmd {

struct Redirection {
  enum class Kind { kOutput, kAppend, kInput };
  Kind kind;
  std::string name;
};

struct CommandLine {
  std::string word;               // as written; compared ignoring case
  std::vector<std::string> args;  // blank-separated; a '+' is an argument of its own
  std::vector<Redirection> redirections;
};

// Empty when a redirection names no file ("dir >").
std::optional<CommandLine> ParseCommandLine(std::string_view text);

// The word compared with `lower_case_word` ignoring the case of a-z.
bool IsWord(const std::string& word, std::string_view lower_case_word);

}  // namespace diskcat::cmd
