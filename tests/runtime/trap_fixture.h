#pragma once
// Routines of numbered steps that write what they do into one log, and a trap routine that notes
// each run, so an assertion reads as the order of events.

#include <string>
#include <string_view>

#include "runtime/steps.h"
#include "dos/system_error.h"
#include "support/temp_directory.h"

namespace diskcat::testing {

class TrapTest : public InTemporaryDirectory {
 protected:
  // Appends `word` to the log, words separated by blanks.
  void Note(std::string_view word) { log_ += (log_.empty() ? "" : " ") + std::string(word); }
  // A step that notes `word`.
  runtime::Step Noting(std::string_view word);
  // A step that notes `word` and then fails with `error`.
  runtime::Step Failing(std::string_view word, int error = dos::kFileNotFound);
  // Installs a trap routine that notes "trap".
  void InstallNotingTrap();
  const std::string& log() const { return log_; }

  runtime::Trap trap;

 private:
  std::string log_;
};

}  // namespace diskcat::testing
