// Go-to labels, repetition, the end of a routine written as numbered steps, and the checks made
// when a table of steps is built.

#include <stdexcept>
#include <string>
#include <vector>

#include "trap_fixture.h"

using namespace diskcat::runtime;

namespace diskcat::testing {
namespace {

using StepsTest = TrapTest;

TEST_F(StepsTest, StepsRunInWrittenOrderAndGoToJumpsToTheLabelledStep) {
  int round = 0;
  // Rounds 1 and 2 pass the test and go back to "top". Round 3 fails it and falls through to the
  // Jump, which passes over "skipped".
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

TEST_F(StepsTest, RepeatRunsTheSameStepAgain) {
  int tries = 0;
  // Repeat runs again only the step that returned it, so "prompt" is noted once. The first two
  // tries repeat and the third returns Next.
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

TEST_F(StepsTest, AFailingStepThatWouldRepeatGoesOnWithTheNextStep) {
  InstallNotingTrap();
  RunSteps(trap, 1, {
    Go([&]() -> Flow {
      Note("key");
      throw dos::SystemError(dos::kIllegalFunctionCall);
    }),
    Noting("next"),
  });
  EXPECT_EQ(log(), "key trap next");
}

TEST_F(StepsTest, LeaveEndsTheRoutineAndALabelAtTheEndIsItsEnd) {
  // Three ways to end early are covered: a Leave step, a jump to a label with no step behind it,
  // and a deciding step that returns Return. In each, the note that follows must stay out of the
  // log.
  RunSteps(trap, 1, {Noting("a"), Leave(), Noting("b")});
  RunSteps(trap, 1, {Noting("c"), Jump("end"), Noting("d"), Label("end")});
  RunSteps(trap, 1, {Noting("e"), Go([] { return Return(); }), Noting("f")});
  EXPECT_EQ(log(), "a c e");
}

// Each table holds one fault on a branch that is never taken: building it must already fail.
TEST_F(StepsTest, ATableWithAMissingOrDoubleLabelFailsWhenBuiltBeforeAnyStepRuns) {
  const auto never = [] { return false; };
  // The checks cover the whole table, not just what can be reached: the Jump behind Leave in the
  // second table counts, and so does a target that a Go declares but does not choose. The fourth
  // table fails because labels inside a group share one set of names with those outside it.
  const std::vector<std::vector<Step>> faulty_tables = {
    {Noting("ran"), If(never, GoTo("nowhere"))},
    {Noting("ran"), If(never, GoTo("end")), Leave(), Jump("nowhere"), Label("end")},
    {Noting("ran"), Go({"end", "nowhere"}, [] { return Next(); }), Label("end")},
    {Noting("ran"), Group({Label("end"), Noting("grouped")}), Label("end")},
    {Label("top"), Noting("ran"), Label("top")},
  };
  for (std::size_t table = 0; table < faulty_tables.size(); ++table) {
    EXPECT_THROW(StepTable{faulty_tables[table]}, std::logic_error) << "table " << table;
    // RunSteps must fail in the same way before its first step. If it checked labels only on
    // reaching them, "ran" would be in the log.
    EXPECT_THROW(RunSteps(trap, 1, faulty_tables[table]), std::logic_error) << "table " << table;
  }
  EXPECT_EQ(log(), "") << "no step of a faulty table ran";
}

TEST_F(StepsTest, ATargetInsideAGroupCountsAsALabelOfTheTable) {
  RunSteps(trap, 1, {Jump("inside"), Noting("skipped"), Group({Label("inside"), Noting("grouped")})});
  EXPECT_EQ(log(), "grouped");
}

TEST_F(StepsTest, ADecidingStepThatGoesToALabelItDidNotDeclareIsAProgrammingError) {
  // Both labels exist, so the tables can be built; the error comes when the step runs and picks a
  // target outside its own list. A Go without a list has declared no target at all.
  EXPECT_THROW(RunSteps(trap, 1, {Go([] { return GoTo("end"); }), Label("end")}), std::logic_error);
  EXPECT_THROW(RunSteps(trap, 1, {Go({"end"}, [] { return GoTo("other"); }), Label("end"), Label("other")}),
               std::logic_error);
}

TEST_F(StepsTest, ADecidingStepGoesToAnyOfItsDeclaredTargets) {
  int round = 0;
  RunSteps(trap, 1, {
    Label("top"),
    Do([&] { Note("round-" + std::to_string(++round)); }),
    Go({"top", "end"}, [&] { return round < 2 ? GoTo("top") : GoTo("end"); }),
    Noting("skipped"),
    Label("end"),
  });
  EXPECT_EQ(log(), "round-1 round-2");
}

TEST_F(StepsTest, ABuiltTableRunsAgainFromItsFirstStep) {
  int runs = 0;
  // The counter lives outside the table and keeps its value between runs, so "run-2" shows that
  // the second Run started at the first step again and did not stay at the end.
  const std::vector<Step> listing = {Do([&] { Note("run-" + std::to_string(++runs)); })};
  const StepTable table(listing);
  table.Run(trap, 1);
  table.Run(trap, 1);
  EXPECT_EQ(log(), "run-1 run-2");
}

TEST_F(StepsTest, AnEmptyRoutineDoesNothing) {
  RunSteps(trap, 1, {});
  // A label is no step, so a table with nothing but a label has nothing to run.
  RunSteps(trap, 1, {Label("only")});
  EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace diskcat::testing
