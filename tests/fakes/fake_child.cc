/*
 * Plays a scripted command one step at a time: the builder calls queue steps, and each Wait works
 * on the step at next_ and reports what happened as an Activity. A write or a label takes one
 * Wait, while a key request or a spell of work can take several before next_ moves on. Keys that
 * Wait reports come back through WriteKey, which is what lets a key request finish.
 */
#include "fakes/fake_child.h"

#include <utility>

using namespace diskcat::console;

namespace diskcat::fakes {
namespace {

ChildProcess::Activity Wrote(std::string bytes) {
  ChildProcess::Activity activity;
  activity.output = std::move(bytes);
  return activity;
}

ChildProcess::Activity AskedForAKey() {
  ChildProcess::Activity activity;
  activity.keys_asked = 1;
  return activity;
}

ChildProcess::Activity Pressed(std::optional<std::uint8_t> key) {
  ChildProcess::Activity activity;
  activity.key = key;
  return activity;
}

}  // namespace

FakeChild::FakeChild(std::string output, int status) : status_(status) { Writes(std::move(output)); }

FakeChild::FakeChild(FakeClock& clock, int status) : clock_(&clock), status_(status) {}

FakeChild& FakeChild::Writes(std::string bytes) {
  // Empty output adds no step, so a child built with "" is finished before the first Wait.
  if (!bytes.empty()) steps_.push_back({Step::kWrite, std::move(bytes)});
  return *this;
}

FakeChild& FakeChild::AsksForKeys(int count) {
  for (int i = 0; i < count; ++i) steps_.push_back({Step::kAskKey, {}});
  return *this;
}

FakeChild& FakeChild::TellsLabel(std::string label) {
  steps_.push_back({Step::kTellLabel, std::move(label)});
  return *this;
}

FakeChild& FakeChild::Takes(Clock::Duration duration) {
  steps_.push_back({Step::kTake, {}, duration});
  return *this;
}

ChildProcess::Activity FakeChild::Wait(Keyboard& keyboard) {
  if (Finished()) return {};
  Step& step = steps_[next_];
  switch (step.kind) {
    case Step::kWrite:
      ++next_;
      return Wrote(step.bytes);
    case Step::kAskKey: return AskForKey(keyboard);
    case Step::kTake: return Take(keyboard, step.duration);
    case Step::kTellLabel: {
      ++next_;
      Activity activity;
      activity.label_tried = step.bytes;
      return activity;
    }
  }
  return {};
}

ChildProcess::Activity FakeChild::AskForKey(Keyboard& keyboard) {
  // One key takes up to three calls: report the request, wait for the key, then echo it. A key
  // already received but not yet echoed skips the wait.
  if (!asked_) {
    asked_ = true;
    return AskedForAKey();
  }
  if (keys_echoed_ < keys_received_.size()) {
    asked_ = false;
    ++next_;
    return Wrote(keys_received_.substr(keys_echoed_++, 1));
  }
  // Blocked on its terminal until the key it asked for comes.
  return Pressed(keyboard.WaitKey(std::nullopt));
}

ChildProcess::Activity FakeChild::Take(Keyboard& keyboard, Clock::Duration duration) {
  // The end time is fixed on the first call, so a key that cuts the wait short does not lengthen
  // the work. Needs the constructor that takes a clock.
  if (!busy_until_) busy_until_ = clock_->Now() + duration;
  if (auto key = keyboard.WaitKey(*busy_until_)) return Pressed(key);
  busy_until_.reset();
  ++next_;
  return {};
}

void FakeChild::WriteKey(std::uint8_t key) { keys_received_ += static_cast<char>(key); }

void FakeChild::Interrupt() {
  // Ended by the SIGINT, whatever was left to do.
  ++interrupts_;
  // Skipping past the last step makes Finished true at once.
  next_ = steps_.size();
  // The shell's status for a command ended by signal 2: 130.
  status_ = 128 + 2;
}

}  // namespace diskcat::fakes
