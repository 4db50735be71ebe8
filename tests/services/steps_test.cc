// Go-to labels, repetition and the end of a routine written as numbered steps.

#include <stdexcept>
#include <string>

#include "trap_fixture.h"

namespace diskcat::testing {
namespace {

using StepsTest = TrapTest;

// The test after the third round finds 3 < 3 false, so control falls through to the jump, which
// passes over "skipped".
TEST_F(StepsTest, StepsRunInWrittenOrderAndGoToJumpsToTheLabelledStep) {
  int round = 0;
  RunSteps(trap, 1, {
    Label("top"),
    Do([&] { Note("round-" + std::to_string(++round)); }),
    If([&] { return round < 3; }, GoTo("top")),
    Jump("skip"),
    Noting("skipped"),
    Label("skip"),
    Noting("done"),
  });
  EXPECT_EQ(log(), "round-1 round-2 round-3 done");
}

TEST_F(StepsTest, ATestThatDoesNotHoldGoesOnWithTheNextStep) {
  RunSteps(trap, 1, {If([] { return false; }, GoTo("away")), Noting("next"), Label("away"), Noting("away")});
  EXPECT_EQ(log(), "next away");
}

// Repeat runs only its own step again, so "prompt" is noted once while the third key ends the
// loop.
TEST_F(StepsTest, RepeatRunsTheSameStepAgain) {
  int tries = 0;
  RunSteps(trap, 1, {
    Noting("prompt"),
    Go([&] {
      Note("key");
      return ++tries < 3 ? Repeat() : Next();
    }),
    Noting("answered"),
  });
  EXPECT_EQ(log(), "prompt key key key answered");
}

// The step throws before it can return a Flow, so the trap decides, and the routine moves on
// instead of trying the step for ever. The lambda spells out its return type because it has no
// return statement to deduce it from.
TEST_F(StepsTest, AFailingStepThatWouldRepeatGoesOnWithTheNextStep) {
  InstallNotingTrap();
  RunSteps(trap, 1, {
    Go([&]() -> Flow {
      Note("key");
      throw SystemError(kIllegalFunctionCall);
    }),
    Noting("next"),
  });
  EXPECT_EQ(log(), "key trap next");
}

// All three runs share one log, and the step after each exit must be missing from it.
TEST_F(StepsTest, LeaveEndsTheRoutineAndALabelAtTheEndIsItsEnd) {
  RunSteps(trap, 1, {Noting("a"), Leave(), Noting("b")});
  RunSteps(trap, 1, {Noting("c"), Jump("end"), Noting("d"), Label("end")});
  RunSteps(trap, 1, {Noting("e"), Go([] { return Return(); }), Noting("f")});
  EXPECT_EQ(log(), "a c e");
}

// The error leaves RunSteps as a std::logic_error, not as a SystemError like the one a failing
// step throws above.
TEST_F(StepsTest, AGoToAnUnknownLabelIsAProgrammingError) {
  EXPECT_THROW(RunSteps(trap, 1, {Jump("nowhere")}), std::logic_error);
}

TEST_F(StepsTest, AnEmptyRoutineDoesNothing) {
  RunSteps(trap, 1, {});
  RunSteps(trap, 1, {Label("only")});
  EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace diskcat::testing
