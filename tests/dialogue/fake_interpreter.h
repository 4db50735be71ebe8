#pragma once
// A command interpreter in memory: each command line the cataloguer hands over takes its effect on
// the real files of the current directory at once, against a diskette described in the test.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "services/platform.h"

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

class FakeInterpreter : public ProcessStarter {
 public:
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, int& error) override;

  FakeDiskette disk;
  // Labels the operator types at "Label A:", one per run of the command.
  std::deque<std::string> typed_labels;
  // The command texts in the order they were run.
  std::vector<std::string> commands;

 private:
  std::string Carry(const std::string& command);
};

}  // namespace diskcat::testing
