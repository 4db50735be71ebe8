// The error trap: every failing step runs the trap routine and the routine resumes at its next step;
// failures the trap cannot take end the program with the failing routine and step.

#include <string>

#include "runtime/channels.h"
#include "trap_fixture.h"

using namespace diskcat::dos;
using namespace diskcat::runtime;

namespace diskcat::testing {
namespace {

TEST_F(TrapTest, AFailedOpenAndThreeReadsOfThatChannelRunTheTrapFourTimes) {
  Channels channels;
  std::string line = "untouched";
  // The trap closes every channel, and the failed open has left channel 1 closed anyway. Each of
  // the three reads therefore fails on its own: one trap run for the open and three for the reads.
  trap.Install([&] {
    Note("trap");
    channels.CloseAll();
  });
  RunSteps(trap, 1, {
    Do([&] { Note("open"); channels.OpenForInput(1, "dirx.txt"); }),
    Do([&] { Note("read"); channels.ReadLine(1, line); }),
    Do([&] { Note("read"); channels.ReadLine(1, line); }),
    Do([&] { Note("read"); channels.ReadLine(1, line); }),
    Do([&] { Note("close"); channels.CloseAll(); }),
  });
  EXPECT_EQ(log(), "open trap read trap read trap read trap close");
  EXPECT_EQ(line, "untouched");
}

TEST_F(TrapTest, AShortFileFailsOnlyTheReadsPastItsEnd) {
  // The file holds two lines, the first of them empty. The third read throws before its note, so
  // the log shows "trap" in place of "3", and `line` keeps the text of the second read.
  WriteFile("dirx.txt", "\r\n Volume in drive A is MY DISK\r\n");
  Channels channels;
  std::string line;
  InstallNotingTrap();
  RunSteps(trap, 1, {
    Do([&] { channels.OpenForInput(1, "dirx.txt"); }),
    Do([&] { channels.ReadLine(1, line); Note("1"); }),
    Do([&] { channels.ReadLine(1, line); Note("2"); }),
    Do([&] { channels.ReadLine(1, line); Note("3"); }),
    Do([&] { channels.CloseAll(); }),
  });
  EXPECT_EQ(log(), "1 2 trap");
  EXPECT_EQ(line, " Volume in drive A is MY DISK");
}

TEST_F(TrapTest, AFailingTestResumesAtTheStepAfterItWhateverItWouldHaveChosen) {
  Channels channels;
  InstallNotingTrap();
  RunSteps(trap, 1, {
    Label("search"),
    If([&] { return channels.AtEnd(3); }, GoTo("end")),
    Noting("read"),
    Jump("done"),
    Label("end"),
    Noting("end"),
    Label("done"),
  });
  EXPECT_EQ(log(), "trap read");
}

TEST_F(TrapTest, AFailureInACalledRoutineResumesInsideItAndTheCallerGoesOnWhenItReturns) {
  InstallNotingTrap();
  int calls = 0;
  auto inner = [&] {
    // The inner RunSteps deals with the failure itself, so this frame is never left and `local` is
    // still 7 in the third step. To the outer routine the call is a step that succeeded, so it is
    // not run again.
    int local = 0;
    RunSteps(trap, 2, {
      Do([&] { local = 7; ++calls; Note("inner-1"); }),
      Failing("inner-2"),
      Do([&] { Note("inner-3:" + std::to_string(local)); }),
    });
  };
  RunSteps(trap, 1, {
    Noting("outer-1"),
    Do(inner),
    Noting("outer-3"),
  });
  EXPECT_EQ(log(), "outer-1 inner-1 inner-2 trap inner-3:7 outer-3");
  EXPECT_EQ(calls, 1) << "the called routine ran once";
}

TEST_F(TrapTest, TheRestOfAFailingStepIsAbandoned) {
  InstallNotingTrap();
  RunSteps(trap, 1, {
    Do([&] {
      Note("before");
      // Resuming works by whole steps, not by statements: the exception leaves the lambda, and the
      // routine goes on with the step after it.
      throw SystemError(kDiskFull);
      Note("after");
    }),
    Noting("next"),
  });
  EXPECT_EQ(log(), "before trap next");
}

TEST_F(TrapTest, EveryFailureRunsTheTrapAgainOnceTheLastRunResumed) {
  InstallNotingTrap();
  RunSteps(trap, 1, {Failing("a"), Failing("b"), Failing("c")});
  EXPECT_EQ(log(), "a trap b trap c trap");
}

TEST_F(TrapTest, AStepThatEndsOnFailureEndsTheRoutineAfterOneTrapRun) {
  InstallNotingTrap();
  RunSteps(trap, 2, {
    Label("loop"),
    EndsOnFailure(Failing("search")),
    Jump("loop"),
  });
  Note("caller");
  EXPECT_EQ(log(), "search trap caller");
}

TEST_F(TrapTest, AStepThatEndsOnFailureGoesOnNormallyWhenItSucceeds) {
  InstallNotingTrap();
  RunSteps(trap, 2, {EndsOnFailure(Noting("a")), Noting("b")});
  EXPECT_EQ(log(), "a b");
}

TEST_F(TrapTest, AGroupThatEndsOnFailureEndsTheRoutineAtAFailureOfAnyOfItsSteps) {
  InstallNotingTrap();
  RunSteps(trap, 2, {
    EndsOnFailure(Group({Noting("a"), Group({Noting("b"), Failing("c")}), Noting("d")})),
    Noting("e"),
  });
  Note("caller");
  EXPECT_EQ(log(), "a b c trap caller");
}

TEST_F(TrapTest, StepsOutsideAGroupThatEndsOnFailureStillResumeAfterTheTrap) {
  InstallNotingTrap();
  // Only failures inside the marked group end the routine. "a" and "c" stand outside it, so after
  // each of them the trap resumes at the next step.
  RunSteps(trap, 2, {Failing("a"), EndsOnFailure(Group({Noting("b")})), Failing("c"), Noting("d")});
  EXPECT_EQ(log(), "a trap b c trap d");
}

TEST_F(TrapTest, AFailureBeforeTheTrapIsInstalledIsFatalWithItsRoutineAndStep) {
  try {
    // No trap is installed, so the SystemError comes out as a FatalError carrying the routine
    // number given to RunSteps and the step. Counting from 1 without the label, "a" is 1, "b" is 2
    // and "c" is 3.
    RunSteps(trap, 4, {Noting("a"), Label("x"), Noting("b"), Failing("c", kIllegalFunctionCall), Noting("d")});
    // FAIL leaves the test at once. Without it, a RunSteps that returned normally would skip the
    // checks in the handler unnoticed.
    FAIL() << "the failure was not fatal";
  } catch (const FatalError& fatal) {
    EXPECT_EQ(fatal.error.number(), kIllegalFunctionCall);
    EXPECT_EQ(fatal.where.routine, 4);
    EXPECT_EQ(fatal.where.step, 3) << "labels are no steps";
  }
  EXPECT_EQ(log(), "a b c");
}

TEST_F(TrapTest, AFailureWhileTheTrapRoutineRunsIsFatalWithTheTrapRoutinesStep) {
  trap.Install([&] {
    // The trap routine runs its own steps under the same trap. A failure there must not start the
    // trap again: it is fatal, and reports the error and place of "trap-2" (routine 9, step 2),
    // not those of "outer-1".
    RunSteps(trap, 9, {Noting("trap-1"), Failing("trap-2", kDiskFull), Noting("trap-3")});
  });
  try {
    RunSteps(trap, 1, {Failing("outer-1"), Noting("outer-2")});
    FAIL() << "the failure in the trap routine was not fatal";
  } catch (const FatalError& fatal) {
    EXPECT_EQ(fatal.error.number(), kDiskFull);
    EXPECT_EQ(fatal.where.routine, 9);
    EXPECT_EQ(fatal.where.step, 2);
  }
  EXPECT_EQ(log(), "outer-1 trap-1 trap-2");
}

TEST_F(TrapTest, AFailureThrownStraightOutOfTheTrapRoutineIsFatalToo) {
  trap.Install([&] {
    Note("trap");
    throw SystemError(kPathNotFound);
  });
  try {
    RunSteps(trap, 3, {
      Do([&] {
        // Two RunSteps calls are active when the trap throws. The fatal error has to pass through
        // both, so the outer one must not treat it as a failure of its own step and go on with
        // "outer-2".
        RunSteps(trap, 5, {Failing("inner")});
        Note("inner returned");
      }),
      Noting("outer-2"),
    });
    FAIL() << "the failure in the trap routine was not fatal";
  } catch (const FatalError& fatal) {
    EXPECT_EQ(fatal.error.number(), kPathNotFound);
  }
  EXPECT_EQ(log(), "inner trap") << "no routine went on after the trap routine failed";
}

TEST_F(TrapTest, TheProgramsEndPassesThroughTheStepsWithoutRunningTheTrap) {
  InstallNotingTrap();
  // ProgramEnded is not taken for a failing step, although a trap is installed: it leaves RunSteps
  // unchanged and reaches the caller.
  EXPECT_THROW(RunSteps(trap, 1, {
                 Noting("a"),
                 Do([] { throw ProgramEnded{}; }),
                 Noting("b"),
               }),
               ProgramEnded);
  EXPECT_EQ(log(), "a");
}

}  // namespace
}  // namespace diskcat::testing
