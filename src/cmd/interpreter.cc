#include "cmd/interpreter.h"

#include <csignal>
#include <new>
#include <system_error>
#include <string>

#include "cmd/command_line.h"
#include "cmd/copy_command.h"
#include "cmd/del_command.h"
#include "cmd/dir_command.h"
#include "cmd/dos_messages.h"
#include "cmd/label_command.h"
#include "cmd/mode_command.h"
#include "cmd/redirection.h"
#include "posix/signals.h"
#include "services/version.h"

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

constexpr const char* kUsage =
    "usage: diskcat-cmd /C COMMAND\n"
    "\n"
    "The command interpreter of diskcat: runs one DOS command line, exit status 0\n"
    "on success. Commands: dir A: [/s], copy SRC DEST, copy DEST + SRC DEST,\n"
    "del NAME, label A: [NAME], mode co80; >NAME and >>NAME redirect the output\n"
    "(>nul discards it). Drive A: is the device or image named by DISKCAT_DRIVE_A\n"
    "(default /dev/fd0).\n";

constexpr int kUsageError = 2;

// A write lost on the way to the output, or to a file when it is closed, fails the command.
int WithOutputKept(int status, RedirectedIo& redirected, const CommandIo& io) {
  const std::optional<std::string> close_problem = redirected.Close();
  if (const std::optional<LostWrite> lost = FirstLostWrite(); lost && status == 0) {
    SayLine(io.err, MessageForErrno(lost->error));
    return 1;
  }
  if (close_problem) {
    SayLine(io.err, *close_problem);
    return 1;
  }
  return status;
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
  return WithOutputKept(command(line->args, redirected.io()), redirected, io);
}

int InterpreterMain(int argc, char** argv) {
  const CommandIo io;
  const std::string_view flag = argc > 1 ? argv[1] : "";
  if (argc == 2 && (flag == "--help" || flag == "-h")) return posix::WriteAll(io.out, kUsage) == 0 ? 0 : 1;
  if (argc == 2 && flag == "--version") return posix::WriteAll(io.out, std::string("diskcat-cmd ") + kVersion + "\n") == 0 ? 0 : 1;
  if (flag != "/C" && flag != "/c") {
    SayLine(io.err, "usage: diskcat-cmd /C COMMAND (diskcat-cmd --help for more)");
    return kUsageError;
  }
  std::string text;
  for (int i = 2; i < argc; ++i) text += (i > 2 ? " " : "") + std::string(argv[i]);
  try {
    // A reader that went away (a closed pipe, the cataloguer's key descriptor) is a failed write
    // to report, not a reason to die without a word.
    posix::IgnoreSignal(SIGPIPE);
    // A write past the file size limit must fail with EFBIG, so that the append can be undone,
    // rather than end the process.
    posix::IgnoreSignal(SIGXFSZ);
    return RunCommandText(text, io);
  } catch (const std::bad_alloc&) {
    SayLine(io.err, "Insufficient memory");
    return 1;
  } catch (const std::system_error& failure) {
    SayLine(io.err, failure.what());
    return 1;
  }
}

}  // namespace diskcat::cmd
