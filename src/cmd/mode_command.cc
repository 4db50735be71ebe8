/*
 * Accepts exactly one argument, a known text mode, and sends the same form feed whichever mode it
 * names.
 */
#include "cmd/mode_command.h"

#include "cmd/command_line.h"

namespace diskcat::cmd {
namespace {

constexpr const char* kTextModes[] = {"co80", "bw80", "co40", "bw40", "80", "40", "mono"};

bool IsTextMode(const std::string& arg) {
  for (const char* mode : kTextModes) {
    if (IsWord(arg, mode)) return true;
  }
  return false;
}

}  // namespace

int RunMode(const std::vector<std::string>& args, const CommandIo& io) {
  if (args.size() != 1 || !IsTextMode(args[0])) {
    // Of several arguments, the message names the last.
    SayLine(io.out, args.empty() ? "Required parameter missing" : "Invalid parameter - " + args.back());
    return 1;
  }
  Emit(io.out, "\f");
  return 0;
}

}  // namespace diskcat::cmd
