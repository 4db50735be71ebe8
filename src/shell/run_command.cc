#include "shell/run_command.h"

#include <cerrno>
#include <utility>

#include "dos/system_error.h"
#include "shell/interpreter_path.h"

namespace diskcat::shell {
namespace {

constexpr std::size_t kLongestCommand = 124;
// The status of a command whose interpreter never ran: a failure.
constexpr int kNotRun = 1;
// Never a key for a command: it interrupts it.
constexpr std::uint8_t kCtrlC = 3;

int StartFailure(int error) {
  return error == ENOMEM || error == EAGAIN ? dos::kOutOfMemory : dos::kIllegalFunctionCall;
}

}  // namespace

CommandBridge::CommandBridge(runtime::Console& console, console::ProcessStarter& starter, console::Environment& environment,
                             std::string own_directory)
    : console_(console), starter_(starter), environment_(environment), own_directory_(std::move(own_directory)) {}

std::string CommandBridge::InterpreterPath() { return diskcat::shell::InterpreterPath(environment_, own_directory_); }

void CommandBridge::RunCommand(std::string_view text) {
  last_exit_status_ = kNotRun;
  last_line_.Clear();
  last_label_tried_.reset();
  if (text.size() > kLongestCommand) throw dos::SystemError(dos::kIllegalFunctionCall);
  int error = 0;
  std::unique_ptr<console::ChildProcess> child = starter_.Start({InterpreterPath(), "/C", std::string(text)}, error);
  if (!child) throw dos::SystemError(StartFailure(error));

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

void CommandBridge::Converse(console::ChildProcess& child) {
  int keys_asked = 0;
  while (!child.Finished()) {
    // Each key asked for is the oldest one waiting; when none waits, the next one pressed.
    for (; keys_asked > 0; --keys_asked) {
      const std::optional<std::uint8_t> key = console_.TakeWaitingKey();
      if (!key) break;
      child.WriteKey(*key);
    }
    console::ChildProcess::Activity activity = child.Wait(console_.keyboard());
    if (!activity.output.empty()) {
      last_line_.Follow(activity.output);
      console_.Teletype(activity.output);
      console_.Refresh();
    }
    keys_asked += activity.keys_asked;
    if (activity.label_tried) last_label_tried_ = std::move(activity.label_tried);
    if (activity.key == kCtrlC) {
      child.Interrupt();
    } else if (activity.key) {
      console_.KeepKey(*activity.key);
    }
  }
}

}  // namespace diskcat::shell
