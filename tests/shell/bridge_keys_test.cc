// The bridge's keyboard buffer while a command runs, in virtual time: keys given only when asked
// for, oldest first; keys nobody asked for kept for the next ReadKey; Ctrl-C interrupting the
// command only.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "fakes/fake_child.h"
#include "fakes/fake_platform.h"
#include "shell/run_command.h"

namespace diskcat {
namespace {

using namespace std::chrono_literals;
using fakes::FakeChild;

// Hands out prepared children, one per command, and keeps them for the test to look at.
class PreparedStarter : public console::ProcessStarter {
 public:
  FakeChild& Prepare(std::unique_ptr<FakeChild> child) {
    prepared_.push_back(std::move(child));
    return *prepared_.back();
  }
  std::unique_ptr<console::ChildProcess> Start(const std::vector<std::string>&, int&) override {
    // Ownership stays here, so a test can read the child after the command ended.
    return std::make_unique<Borrowed>(*prepared_.at(started_++));
  }

 private:
  class Borrowed : public console::ChildProcess {
   public:
    explicit Borrowed(console::ChildProcess& child) : child_(child) {}
    Activity Wait(console::Keyboard& keyboard) override { return child_.Wait(keyboard); }
    void WriteKey(std::uint8_t key) override { child_.WriteKey(key); }
    void Interrupt() override { child_.Interrupt(); }
    bool Finished() override { return child_.Finished(); }
    int ExitStatus() override { return child_.ExitStatus(); }

   private:
    console::ChildProcess& child_;
  };
  std::vector<std::unique_ptr<FakeChild>> prepared_;
  std::size_t started_ = 0;
};

class BridgeKeysTest : public ::testing::Test {
 protected:
  FakeChild& Child(int status = 0) { return starter.Prepare(std::make_unique<FakeChild>(clock, status)); }
  std::string ReadKeys(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += console.ReadKey();
    return keys;
  }

  fakes::FakeClock clock;
  fakes::FakeDisplay display{clock};
  fakes::FakeKeyboard keyboard{clock};
  runtime::Console console{display, keyboard, clock};
  fakes::FakeEnvironment environment;
  PreparedStarter starter;
  shell::CommandBridge bridge{console, starter, environment, "/opt/diskcat/bin"};
};

TEST_F(BridgeKeysTest, KeysTypedAheadWaitForACommandThatReadsNoneAndAreReadAfterIt) {
  // "CE" typed together: C answers the prompt, E stays through the commands that follow.
  keyboard.PressAt(1s, 'C');
  keyboard.PressAt(1s, 'E');
  console.Pause(2);
  EXPECT_EQ(console.ReadKey(), "C");
  FakeChild& listing = Child().Writes("listing\r\n").Takes(2s);
  bridge.RunCommand("dir A:>dirx.txt");
  EXPECT_EQ(listing.keys_received(), "");
  EXPECT_EQ(console.ReadKey(), "E");
}

TEST_F(BridgeKeysTest, KeysPressedWhileACommandThatReadsNoneRunsAreKeptInOrder) {
  keyboard.PressAt(1s, 'S');
  keyboard.PressAt(2s, 'C');
  FakeChild& copy = Child().Takes(5s);
  bridge.RunCommand("copy dirx.txt diry.txt>nul");
  EXPECT_EQ(copy.keys_received(), "");
  EXPECT_EQ(clock.Now(), 5s) << "a key does not end the command";
  EXPECT_EQ(ReadKeys(2), "SC");
}

TEST_F(BridgeKeysTest, ACommandGetsExactlyTheKeysItAsksForOldestFirstAndTheRestStay) {
  // "Afoo" and Enter typed together, and one more key: A answers the dialog, the label command
  // reads its four keys, the last key is the next one read.
  for (char key : std::string("Afoo\rX")) keyboard.PressAt(1s, key);
  console.Pause(2);
  EXPECT_EQ(console.ReadKey(), "A");
  FakeChild& label = Child().Writes("Volume label? ").AsksForKeys(4);
  bridge.RunCommand("Label A:");
  EXPECT_EQ(label.keys_received(), "foo\r");
  EXPECT_EQ(console.screen().TrimmedRow(1), "Volume label? foo");
  EXPECT_EQ(console.ReadKey(), "X");
}

TEST_F(BridgeKeysTest, AKeyAskedForWithNoneWaitingIsTheNextOnePressed) {
  keyboard.PressAt(3s, 'y');
  keyboard.PressAt(4s, '\r');
  FakeChild& label = Child().AsksForKeys(2);
  bridge.RunCommand("Label A:");
  EXPECT_EQ(label.keys_received(), "y\r");
  EXPECT_EQ(clock.Now(), 4s);
}

TEST_F(BridgeKeysTest, KeysPressedBeforeTheCommandAsksAreGivenWhenItAsks) {
  keyboard.PressAt(1s, 'n');
  keyboard.PressAt(1s, '\r');
  FakeChild& label = Child().Takes(3s).AsksForKeys(2);
  bridge.RunCommand("Label A:");
  EXPECT_EQ(label.keys_received(), "n\r");
  EXPECT_EQ(clock.Now(), 3s) << "the keys were waiting when it asked";
}

TEST_F(BridgeKeysTest, CtrlCWhileACommandRunsInterruptsItAndIsNoKey) {
  keyboard.PressAt(1s, 'a');
  keyboard.PressAt(2s, '\x03');
  keyboard.PressAt(3s, 'b');
  FakeChild& label = Child().AsksForKeys(1).Takes(10s).AsksForKeys(1);
  bridge.RunCommand("Label A:");
  EXPECT_EQ(label.interrupts(), 1);
  EXPECT_EQ(label.keys_received(), "a");
  EXPECT_EQ(bridge.LastExitStatus(), 130);
  EXPECT_EQ(clock.Now(), 2s);
  EXPECT_EQ(console.ReadKey(), "b") << "the run goes on";
}

TEST_F(BridgeKeysTest, CtrlCInterruptsOnlyTheCommandRunningWhenItIsPressed) {
  keyboard.PressAt(1s, '\x03');
  FakeChild& first = Child().Takes(2s);
  FakeChild& second = Child().Takes(2s);
  bridge.RunCommand("copy dirx.txt diry.txt>nul");
  bridge.RunCommand("copy dirz.udt + dirx.txt dirz.udt>nul");
  EXPECT_EQ(first.interrupts(), 1);
  EXPECT_EQ(second.interrupts(), 0);
}

}  // namespace
}  // namespace diskcat
