#pragma once
// The real diskcat started as a user starts it: standard input and output a terminal of 80x25,
// standard error collected, in a directory of the test's choosing.

#include <map>
#include <string>
#include <vector>

namespace diskcat::testing {

struct DiskcatStart {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // set on top of the test's own; COMSPEC unset
  bool as_nobody = false;  // give up root first, so that permissions hold as for any user
};

struct DiskcatEnd {
  int status = -1;             // exit status; -1 when it did not end by itself
  std::string error_output;    // what it wrote to standard error
  std::string terminal_output; // what it wrote to the terminal
};

// Runs diskcat in `directory` until it ends. A run that takes over the terminal instead of
// refusing is killed after a generous wait and reported with status -1.
DiskcatEnd StartDiskcat(const std::string& directory, const DiskcatStart& start);

// The user and group that a test gives root up for.
unsigned NobodyUser();
unsigned NobodyGroup();

}  // namespace diskcat::testing
