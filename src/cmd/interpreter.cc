#include "cmd/interpreter.h"

#include <csignal>
#include <new>
#include <string>

#include "cmd/command_line.h"
#include "cmd/copy_command.h"
#include "cmd/del_command.h"
#include "cmd/dir_command.h"
#include "cmd/label_command.h"
#include "cmd/mode_command.h"
#include "cmd/redirection.h"

namespace diskcat::cmd {
namespace {

using Command = int (*)(const std::vector<std::string>& args, const CommandIo& io);

struct NamedCommand {
  const char* word;
  Command run;
};

constexpr NamedCommand kCommands[] = {
    {"dir", RunDir},   {"copy", RunCopy},     {"del", RunDel},  {"erase", RunDel},
    {"label", RunLabel}, {"mode", RunMode},
};

Command FindCommand(const std::string& word) {
  for (const NamedCommand& command : kCommands) {
    if (IsWord(word, command.word)) return command.run;
  }
  return nullptr;
}

}  // namespace

int RunCommandText(std::string_view text, const CommandIo& io) {
  const std::optional<CommandLine> line = ParseCommandLine(text);
  if (!line) {
    SayLine(io.err, "Syntax error");
    return 1;
  }
  RedirectedIo redirected;
  if (const auto problem = redirected.Open(line->redirections, io)) {
    SayLine(io.err, *problem);
    return 1;
  }
  if (line->word.empty()) return 0;
  const Command command = FindCommand(line->word);
  if (command == nullptr) {
    SayLine(redirected.io().err, "Bad command or file name");
    return 1;
  }
  return command(line->args, redirected.io());
}

int InterpreterMain(int argc, char** argv) {
  const CommandIo io;
  const std::string_view flag = argc > 1 ? argv[1] : "";
  if (flag != "/C" && flag != "/c") {
    SayLine(io.err, "usage: diskcat-cmd /C COMMAND");
    return 2;
  }
  // A write past the file size limit must fail with EFBIG, so that the append can be undone,
  // rather than end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  std::string text;
  for (int i = 2; i < argc; ++i) text += (i > 2 ? " " : "") + std::string(argv[i]);
  try {
    return RunCommandText(text, io);
  } catch (const std::bad_alloc&) {
    SayLine(io.err, "Insufficient memory");
    return 1;
  }
}

}  // namespace diskcat::cmd
