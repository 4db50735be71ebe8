#include "shell/run_command.h"

#include <cerrno>
#include <chrono>
#include <utility>

#include "services/system_error.h"
#include "shell/interpreter_path.h"

namespace diskcat {
namespace {

constexpr std::size_t kLongestCommand = 124;
// The status of a command whose interpreter never ran: a failure.
constexpr int kNotRun = 1;
// Short enough that echo and output follow a key press without a visible lag.
constexpr std::chrono::milliseconds kPollInterval{15};

int StartFailure(int error) {
  return error == ENOMEM || error == EAGAIN ? kOutOfMemory : kIllegalFunctionCall;
}

}  // namespace

CommandBridge::CommandBridge(Console& console, ProcessStarter& starter, Environment& environment,
                             std::string own_directory)
    : console_(console), starter_(starter), environment_(environment), own_directory_(std::move(own_directory)) {}

std::string CommandBridge::InterpreterPath() { return diskcat::InterpreterPath(environment_, own_directory_); }

void CommandBridge::RunCommand(std::string_view text) {
  last_exit_status_ = kNotRun;
  last_line_.Clear();
  if (text.size() > kLongestCommand) throw SystemError(kIllegalFunctionCall);
  int error = 0;
  std::unique_ptr<ChildProcess> child = starter_.Start({InterpreterPath(), "/C", std::string(text)}, error);
  if (!child) throw SystemError(StartFailure(error));

  console_.SetCursorVisible(true);
  console_.Refresh();
  Converse(*child);
  last_exit_status_ = child->ExitStatus();
  // Reaped before the cataloguer goes on.
  child.reset();
  console_.NewLineIfOnLastRow();
  console_.SetCursorVisible(false);
  console_.Refresh();
}

void CommandBridge::Converse(ChildProcess& child) {
  while (!child.Finished()) {
    const std::string output = child.ReadOutput(kPollInterval);
    if (!output.empty()) {
      last_line_.Follow(output);
      console_.Teletype(output);
      console_.Refresh();
    }
    while (auto key = console_.PollNewKey()) child.WriteInput(std::string(1, static_cast<char>(*key)));
  }
}

}  // namespace diskcat
