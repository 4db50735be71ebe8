#pragma once
// A whole cataloguing run with fake console services and a fake interpreter, in a temporary
// directory of real files, in virtual time.

#include <chrono>
#include <string>
#include <vector>

#include "dialogue/cataloguer.h"
#include "dialogue/fake_interpreter.h"
#include "fakes/fake_platform.h"
#include "shell/run_command.h"

namespace diskcat::testing {

class RunHarness {
 public:
  // Makes and enters a fresh directory holding the master catalogue MASTER.CAT with `master`.
  explicit RunHarness(const std::string& master = "");
  ~RunHarness();

  // Runs the program from its entry until it ends (or the scripted keys run out: a test failure).
  void RunProgram();
  // For calling one routine directly: the screen, colour and trap as the process entry sets them.
  void SetUpAsAtStart();

  std::string File(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  const console::ScreenModel& Screen() const { return console.screen(); }
  std::string Row(int row) const { return Screen().TrimmedRow(row); }
  // The interpreter's command lines that were run, in order.
  const std::vector<std::string>& Commands() const { return interpreter.commands; }
  // How many times the trap routine has run.
  int ReadFailureReports();
  const std::vector<fakes::BellEvent>& Bells() const { return display.bells(); }
  dialogue::SharedState& State() { return cataloguer.state(); }

  fakes::FakeClock clock;
  fakes::FakeKeyboard keyboard{clock};
  fakes::FakeDisplay display{clock};
  fakes::FakeEnvironment environment;
  FakeInterpreter interpreter;
  runtime::Console console{display, keyboard, clock};
  shell::CommandBridge shell{console, interpreter, environment, "/nonexistent"};
  dialogue::Cataloguer cataloguer;
  // Drive A: is left at its default device, and that device does not exist.
  bool default_drive_missing = false;
  // What the display showed as each key was typed, in order.
  std::vector<console::ScreenModel> screens_at_keys;

 private:
  std::string previous_directory_;
  std::string directory_;
};

// The lines joined as a text file writes them: each ended by CR LF.
std::string Lines(const std::vector<std::string>& lines);

// Virtual time as a count of 18.2 Hz timer ticks, for comparing pauses.
double Ticks(std::chrono::steady_clock::duration time);

}  // namespace diskcat::testing
