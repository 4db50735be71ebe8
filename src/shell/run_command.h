#pragma once
// The bridge to the command interpreter: hands it one command line and waits until it ends.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/console.h"
#include "console/platform.h"
#include "shell/last_line.h"

namespace diskcat::shell {

class CommandBridge {
 public:
  // `own_directory` is where the running diskcat lives; the default interpreter sits beside it.
  CommandBridge(runtime::Console& console, console::ProcessStarter& starter, console::Environment& environment, std::string own_directory);

  // Runs "/C text" through the interpreter. Fails with error 5 for a text longer than 124
  // characters or an interpreter that cannot be started (error 7 when memory or processes ran out).
  // The interpreter's exit status is ignored here; LastExitStatus tells it. While it runs, each
  // key it asks for is the oldest waiting key, else the next one pressed; keys it does not ask
  // for wait for the next ReadKey; Ctrl-C sends SIGINT to the command and is no key.
  void RunCommand(std::string_view text);

  // How the last RunCommand's interpreter ended: 0 success, non-zero failure, 128 + the signal
  // that killed it; 1 when it could not be started. 0 before any command ran.
  int LastExitStatus() const { return last_exit_status_; }
  // The last non-empty line the last RunCommand's interpreter wrote to its terminal, as code
  // page 437 bytes without CR or LF; empty when it wrote none.
  std::string LastMessage() const { return last_line_.Text(); }
  // The label the last RunCommand's interpreter said it was about to write ("" to remove it);
  // nothing when it said none.
  const std::optional<std::string>& LastLabelTried() const { return last_label_tried_; }

  // The interpreter's path: COMSPEC when set and not empty, else diskcat-cmd beside diskcat.
  std::string InterpreterPath();

 private:
  void Converse(console::ChildProcess& child);

  runtime::Console& console_;
  console::ProcessStarter& starter_;
  console::Environment& environment_;
  std::string own_directory_;
  int last_exit_status_ = 0;
  LastLine last_line_;
  std::optional<std::string> last_label_tried_;
};

}  // namespace diskcat::shell
