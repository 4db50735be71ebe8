/*
 * Carries out printing, cursor, colour and key operations on a screen model that the display draws
 * only on Refresh. Output goes through PrintLine or Teletype, which treat control bytes
 * differently. Functions that wait for a key refresh first, so that the user sees the current
 * screen. Keys that arrive during a pause or are handed in by KeepKey collect in `waiting_keys_`,
 * which ReadKey and TakeWaitingKey empty from the front.
 */
#include "runtime/console.h"

#include <chrono>

#include "dos/system_error.h"

namespace diskcat::runtime {
namespace {

constexpr std::uint8_t kBell = 7, kTab = 9, kLineFeed = 10, kHome = 11, kFormFeed = 12, kReturn = 13;
constexpr std::uint8_t kRight = 28, kLeft = 29, kUp = 30, kDown = 31, kBackspace = 8;
constexpr std::size_t kLongText = 256;

// One tick of the 18.2 Hz system timer.
constexpr auto kTick = std::chrono::duration_cast<console::Clock::Duration>(std::chrono::duration<double>(1.0 / 18.2));

}  // namespace

Console::Console(console::Display& display, console::Keyboard& keyboard, console::Clock& clock)
    : display_(display), keyboard_(keyboard), clock_(clock) {}

void Console::SelectTextScreen() {
  screen_.SetAttribute(console::AttributeFor(foreground_, background_));
  screen_.Clear();
  screen_.SetCursorVisible(false);
  Refresh();
}

void Console::ClearScreen() { screen_.Clear(); }

void Console::SetColour(int foreground, int background) {
  // Checked before anything is stored, so a refused call leaves the old colours in force.
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    throw dos::SystemError(dos::kIllegalFunctionCall);
  }
  foreground_ = foreground;
  background_ = background;
  screen_.SetAttribute(console::AttributeFor(foreground, background));
}

void Console::MoveCursor(int row, int column) {
  if (row < 1 || row > console::ScreenModel::kRows || column < 1 || column > console::ScreenModel::kColumns) {
    throw dos::SystemError(dos::kIllegalFunctionCall);
  }
  screen_.SetCursor(row, column);
}

void Console::PrintLine(std::string_view text) {
  // The columns left on the row, the cursor's own included: at column 71 of 80 there are 10. A
  // text of 10 bytes stays on the row, while one of 11 starts on a new one, unless the cursor is
  // at column 1 already.
  const std::size_t room = console::ScreenModel::kColumns - (screen_.CursorColumn() - 1);
  if ((text.size() > room || text.size() >= kLongText) && screen_.CursorColumn() != 1) screen_.NewLine();
  for (char c : text) PrintCharacter(static_cast<std::uint8_t>(c));
  screen_.NewLine();
}

// Line feed and carriage return each start a new line here, so CR LF moves down twice; Teletype
// has CR only go back to column 1.
void Console::PrintCharacter(std::uint8_t ch) {
  switch (ch) {
    case kBell: Beep(); break;
    case kTab: screen_.Tab(); break;
    case kLineFeed:
    case kReturn: screen_.NewLine(); break;
    case kHome: screen_.SetCursor(1, 1); break;
    case kFormFeed: screen_.Clear(); break;
    case kRight: screen_.MoveWithinPrintArea(0, 1); break;
    case kLeft: screen_.MoveWithinPrintArea(0, -1); break;
    case kUp: screen_.MoveWithinPrintArea(-1, 0); break;
    case kDown: screen_.MoveWithinPrintArea(1, 0); break;
    default: screen_.WriteChar(ch); break;
  }
}

void Console::Teletype(std::string_view bytes) {
  for (char c : bytes) {
    const auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case kReturn: screen_.SetCursor(screen_.CursorRow(), 1); break;
      case kLineFeed: screen_.LineFeed(); break;
      case kBackspace: screen_.Backspace(); break;
      case kBell: Beep(); break;
      case kTab: screen_.Tab(); break;
      case kFormFeed: screen_.Clear(); break;
      default: screen_.WriteChar(ch); break;
    }
  }
}

// Drawing first lets the text printed before a bell appear by the time it sounds.
void Console::Beep() {
  Refresh();
  display_.Bell();
}

std::string Console::ReadKey() {
  if (waiting_keys_.empty()) {
    Refresh();
    waiting_keys_.push_back(WaitForKey());
  }
  const std::uint8_t key = waiting_keys_.front();
  waiting_keys_.pop_front();
  return std::string(1, static_cast<char>(key));
}

std::string Console::ReadFreshKey() {
  Refresh();
  // Both sources must be emptied after the drawing: the keys kept here, then those the keyboard
  // still holds, taken with a deadline of now until none is left.
  waiting_keys_.clear();
  while (keyboard_.WaitKey(clock_.Now())) {
  }
  return std::string(1, static_cast<char>(WaitForKey()));
}

std::uint8_t Console::WaitForKey() {
  // Without a deadline WaitKey may still come back empty-handed, so it is asked again.
  for (;;) {
    if (auto key = keyboard_.WaitKey(std::nullopt)) return *key;
  }
}

long Console::TicksFor(int seconds) {
  // 18.2 ticks a second are 18 and a fifth. The fifths are rounded to the nearest tick in whole
  // numbers: 10 seconds give 180 + 2 = 182, and 3 seconds give 54 + 1 = 55 for 54.6.
  const int fifths = seconds / 5, remainder = seconds % 5;
  return 18L * seconds + fifths + (remainder >= 3 ? 1 : 0);
}

void Console::Pause(int seconds) {
  // Keys typed before the pause began are type-ahead: they wait for ReadKey and end nothing.
  while (auto key = keyboard_.WaitKey(clock_.Now())) waiting_keys_.push_back(*key);
  Refresh();
  // The first tick comes at an arbitrary moment: the pause ends on a tick boundary.
  const auto ticks_now = clock_.Now() / kTick;
  // `ticks_now` is rounded down, so the pause can be up to one tick shorter than its count; with 0
  // seconds the deadline has already come.
  const console::Clock::Duration deadline = (ticks_now + TicksFor(seconds)) * kTick;
  while (clock_.Now() < deadline) {
    if (auto key = keyboard_.WaitKey(deadline)) {
      // The key that ends the pause joins the queue behind the type-ahead, so ReadKey returns them
      // in the order they were typed.
      waiting_keys_.push_back(*key);
      return;
    }
  }
}

// Looks only at the queue, without asking the keyboard or drawing, and so never waits.
std::optional<std::uint8_t> Console::TakeWaitingKey() {
  if (waiting_keys_.empty()) return std::nullopt;
  const std::uint8_t key = waiting_keys_.front();
  waiting_keys_.pop_front();
  return key;
}

void Console::SetCursorVisible(bool visible) { screen_.SetCursorVisible(visible); }

void Console::NewLineIfOnLastRow() {
  if (screen_.CursorRow() == console::ScreenModel::kRows) screen_.NewLine();
}

void Console::Refresh() { display_.Show(screen_); }

}  // namespace diskcat::runtime
