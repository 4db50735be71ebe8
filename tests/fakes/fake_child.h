#pragma once
// A command interpreter's run in memory: what it writes to its terminal and how it ends.

#include <string>
#include <string_view>
#include <utility>

#include "services/platform.h"

namespace diskcat::fakes {

// How one command ends: its exit status and the line it leaves on the terminal (none when empty).
struct CommandOutcome {
  int status = 0;
  std::string message;
};

class FakeChild : public ChildProcess {
 public:
  FakeChild(std::string output, int status) : output_(std::move(output)), status_(status) {}
  std::string ReadOutput(std::chrono::milliseconds) override { return std::exchange(output_, ""); }
  void WriteInput(std::string_view) override {}
  bool Finished() override { return output_.empty(); }
  int ExitStatus() override { return status_; }

 private:
  std::string output_;
  int status_;
};

}  // namespace diskcat::fakes
