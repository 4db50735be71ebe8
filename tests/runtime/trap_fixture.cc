#include "trap_fixture.h"

namespace diskcat::testing {

Step TrapTest::Noting(std::string_view word) {
  return Do([this, word] { Note(word); });
}

Step TrapTest::Failing(std::string_view word, int error) {
  return Do([this, word, error] {
    Note(word);
    throw SystemError(error);
  });
}

void TrapTest::InstallNotingTrap() {
  trap.Install([this] { Note("trap"); });
}

}  // namespace diskcat::testing
