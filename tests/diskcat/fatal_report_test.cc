#include "diskcat/fatal_report.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "dos/system_error.h"

namespace diskcat::testing {
namespace {

using namespace std::chrono_literals;

class FatalReportTest : public ::testing::Test {
 protected:
  void SetUp() override { console.SelectTextScreen(); }
  std::string Row(int row) const { return console.screen().TrimmedRow(row); }

  fakes::FakeClock clock;
  fakes::FakeDisplay display{clock};
  fakes::FakeKeyboard keyboard{clock};
  runtime::Console console{display, keyboard, clock};
};

// A key typed before the report appeared is no answer to it: only one pressed after it ends it.
TEST_F(FatalReportTest, OnlyAKeyPressedAfterTheReportAppearedDismissesIt) {
  clock.Set(10s);
  bool shown_at_answer = false;
  keyboard.PressAt(9s, 'a');  // on its way when the failure struck
  keyboard.PressAt(10s + 200ms, 'b');
  keyboard.on_key = [&] { shown_at_answer = Row(4).find("Hit any key to return to system") != std::string::npos; };
  cataloguer::ShowFatalReport(console, runtime::FatalError{dos::SystemError(dos::kIllegalFunctionCall), {1, 2}});
  EXPECT_TRUE(keyboard.Exhausted());
  EXPECT_TRUE(shown_at_answer) << Row(2);
  EXPECT_EQ(clock.Now(), 10s + 200ms) << "ended by the later key";
}

// Keys kept while a command ran are type-ahead too.
TEST_F(FatalReportTest, KeysWaitingInTheBufferAreDiscarded) {
  console.KeepKey('x');
  keyboard.Press("y");
  std::string answered;
  keyboard.on_key = [&] { answered = "y"; };
  cataloguer::ShowFatalReport(console, runtime::FatalError{dos::SystemError(dos::kIllegalFunctionCall), {1, 2}});
  EXPECT_EQ(answered, "y");
  EXPECT_TRUE(keyboard.Exhausted());
  EXPECT_FALSE(console.TakeWaitingKey()) << "x was not left for anyone";
}

}  // namespace
}  // namespace diskcat::testing
