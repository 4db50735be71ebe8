#pragma once
// A command interpreter in memory: each command line the cataloguer hands over takes its effect on
// the real files of the current directory at once, against a diskette described in the test.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_child.h"
#include "console/platform.h"

namespace diskcat::testing {

struct FakeDiskette {
  std::optional<std::string> label;  // none: no label
  std::vector<std::string> entries = {"HELLO    TXT             6 12-20-26  10:47p"};
  bool readable = true;
  // When set, written by "dir" instead of a listing made from the fields above.
  std::optional<std::string> raw_listing;
};

// The listing "dir A:" writes for `disk`, CR LF line ends.
std::string ListingOf(const FakeDiskette& disk);

class FakeInterpreter : public console::ProcessStarter {
 public:
  std::unique_ptr<console::ChildProcess> Start(const std::vector<std::string>& argv, int& error) override;

  FakeDiskette disk;
  // Labels the operator types at "Label A:", one per run of the command, each told to the
  // cataloguer before it is written (or fails to be, with an outcome that fails "Label A:").
  std::deque<std::string> typed_labels;
  // The command texts in the order they were run.
  std::vector<std::string> commands;
  // Runs before the n-th "dir" (counting from 1) writes its listing: a test swaps the diskette or
  // damages the working files there, as an operator or a failing drive would between reads.
  std::function<void(int listing)> before_listing;
  // Commands that end otherwise than in success with no message, by command text, for every run
  // until erased. A command failing with a non-zero status changes nothing, except that a
  // redirection target is still made (empty), as the interpreter makes it before the command runs.
  std::map<std::string, fakes::CommandOutcome> outcomes;
  // Runs as each command starts, before it takes its effect: a test leaves there what a command
  // killed part-way would have left.
  std::function<void(const std::string& command)> before_command;
  // How many times "dir" has listed the drive.
  int listings() const { return listings_; }

 private:
  std::string Carry(const std::string& command);
  std::string Fail(const std::string& command);
  int listings_ = 0;
  // How the last command carried out ended: a drive that cannot be read fails "dir".
  int carried_status_ = 0;
};

}  // namespace diskcat::testing
