/*
 * Turns words into steps that log them when run; each step holds `this` and a view of its word, so
 * both must outlive it.
 */
#include "trap_fixture.h"

namespace diskcat::testing {

runtime::Step TrapTest::Noting(std::string_view word) {
  return runtime::Do([this, word] { Note(word); });
}

runtime::Step TrapTest::Failing(std::string_view word, int error) {
  return runtime::Do([this, word, error] {
    Note(word);
    throw dos::SystemError(error);
  });
}

void TrapTest::InstallNotingTrap() {
  trap.Install([this] { Note("trap"); });
}

}  // namespace diskcat::testing
