#include "cmd/interpreter.h"

#include <csignal>
#include <cstdlib>
#include <new>
#include <string>

#include "cmd/command_line.h"
#include "cmd/copy_command.h"
#include "cmd/del_command.h"
#include "cmd/dir_command.h"
#include "cmd/dos_messages.h"
#include "cmd/label_command.h"
#include "cmd/mode_command.h"
#include "cmd/redirection.h"
#include "posix/failure.h"
#include "posix/signals.h"
#include "text/utf8.h"
#include "cli/version.h"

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
    "The command interpreter of diskcat: runs one DOS command line. Commands:\n"
    "  dir A: [/s] [/a]       the listing of drive A: (/s: the whole tree,\n"
    "                         /a: hidden and system files too)\n"
    "  copy SRC DEST          DEST becomes a copy of SRC\n"
    "  copy DEST + SRC DEST   SRC appended to DEST in place\n"
    "  del NAME               deletes the file\n"
    "  label A: [NAME]        writes the volume label (asks for it without NAME)\n"
    "  mode co80              clears the screen\n"
    ">NAME and >>NAME redirect the output (>nul discards it). Drive A: is the device\n"
    "or image named by DISKCAT_DRIVE_A (default /dev/fd0).\n"
    "\n"
    "  -h, --help  this text\n"
    "  --version   the version\n"
    "  --          ends the options before /C\n"
    "\n"
    "Exit status: 0 on success, 1 when the command failed, 2 on a usage error,\n"
    "128 + the signal that ended it (130 after Ctrl-C).\n";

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
  // The options come before /C; what follows it is the command line, however it looks.
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    const std::string_view option = argv[first];
    if (option == "--help" || option == "-h") return posix::WriteAll(io.out, kUsage).ok() ? 0 : 1;
    if (option == "--version") return posix::WriteAll(io.out, std::string("diskcat-cmd ") + cli::kVersion + "\n").ok() ? 0 : 1;
    if (option == "--") {
      ++first;
      break;
    }
    SayLine(io.err, "diskcat-cmd: unknown option '" + std::string(option) + "' (diskcat-cmd --help tells more)");
    return kUsageError;
  }
  const std::string_view flag = first < argc ? argv[first] : "";
  if (flag != "/C" && flag != "/c") {
    SayLine(io.err, "usage: diskcat-cmd /C COMMAND (diskcat-cmd --help tells more)");
    return kUsageError;
  }
  std::string text;
  for (int i = first + 1; i < argc; ++i) text += (i > first + 1 ? " " : "") + std::string(argv[i]);
  // On the cataloguer's console the line is code page 437; from a Linux command line it is UTF-8.
  if (std::getenv("DISKCAT_CONSOLE") == nullptr && !text::IsUtf8(text)) {
    SayLine(io.err, "diskcat-cmd: the command line is not UTF-8");
    return kUsageError;
  }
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
  } catch (const posix::Failure& failure) {
    SayLine(io.err, failure.what());
    return 1;
  }
}

}  // namespace diskcat::cmd
