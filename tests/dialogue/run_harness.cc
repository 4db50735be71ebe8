/*
 * Gives each test a temporary directory of real files, makes it the current directory and connects
 * the fakes to the cataloguer. The program and the file helpers use relative names, so they meet
 * in that directory. The current directory belongs to the whole process, so harnesses must not
 * overlap unless they are nested.
 */
#include "dialogue/run_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace diskcat::testing {

namespace fs = std::filesystem;

RunHarness::RunHarness(const std::string& master)
    : cataloguer(console, shell, "MASTER.CAT"), previous_directory_(fs::current_path()) {
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
  std::string pattern = (fs::temp_directory_path() / "diskcat-run-XXXXXX").string();
  directory_ = ::mkdtemp(pattern.data());
  fs::current_path(directory_);
  WriteFile("master.cat", master);
  // The callbacks hold this, so the harness must stay at one address for its whole life.
  keyboard.on_key = [this] { screens_at_keys.push_back(display.last()); };
  // Drive A: is named, as every test's own diskette; a test of the default drive says so.
  cataloguer.SetDefaultDriveMissing([this] { return default_drive_missing; });
}

RunHarness::~RunHarness() {
  // The old directory is restored before the deletion; otherwise the process would be left in a
  // directory that no longer exists.
  fs::current_path(previous_directory_);
  fs::remove_all(directory_);
}

void RunHarness::RunProgram() {
  try {
    // ProgramEnded counts as a normal end. Exceptions other than the two caught here go on to the
    // test.
    cataloguer.ProgramMain();
  } catch (const runtime::ProgramEnded&) {
  } catch (const fakes::KeyboardExhausted&) {
    ADD_FAILURE() << "the program waited for a key after the scripted keys had run out";
  }
}

std::string RunHarness::File(const std::string& name) const {
  std::ifstream in(name, std::ios::binary);
  // A missing file also gives an empty string, so use Exists where the difference matters.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool RunHarness::Exists(const std::string& name) const { return fs::exists(name); }

void RunHarness::WriteFile(const std::string& name, const std::string& bytes) const {
  // Replaces any old content. The temporary stream closes at the end of this statement, so the
  // bytes are written before the caller goes on.
  std::ofstream(name, std::ios::binary) << bytes;
}

void RunHarness::SetUpAsAtStart() {
  console.SelectTextScreen();
  console.SetColour(10, 0);
  // Routines called directly need this, since their read failures are handled and counted through
  // the trap.
  cataloguer.trap().Install([this] { cataloguer.OnReadFailure(); });
}

int RunHarness::ReadFailureReports() { return cataloguer.trap().TimesTaken(); }

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

double Ticks(std::chrono::steady_clock::duration time) {
  return std::chrono::duration<double>(time).count() * 18.2;
}

}  // namespace diskcat::testing
