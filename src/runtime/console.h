#pragma once
// The console operations the cataloguing logic draws and reads through. Every edit goes to the
// screen model first; the display is told to draw it before anything waits and at each bell.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.h"
#include "console/screen_model.h"

namespace diskcat::runtime {

class Console {
 public:
  Console(console::Display& display, console::Keyboard& keyboard, console::Clock& clock);

  const console::ScreenModel& screen() const { return screen_; }

  // Takes the console over: the screen starts cleared in 80x25 colour text, cursor hidden.
  void SelectTextScreen();
  void ClearScreen();
  // Foreground 0-31, background 0-15; anything else fails with error 5.
  void SetColour(int foreground, int background);
  // Row 1-25, column 1-80; anything else fails with error 5.
  void MoveCursor(int row, int column);
  // Writes the text at the cursor, then starts a new line.
  void PrintLine(std::string_view text);
  void Beep();
  // The oldest waiting key, else the next key pressed; a one-character text.
  std::string ReadKey();
  // For a screen that must be seen: draws it, discards every key typed before (waiting, or
  // pressed and not yet read), and returns the next key pressed after it appeared.
  std::string ReadFreshKey();
  // Waits whole seconds counted in 18.2 Hz ticks; a new key ends it early and stays waiting.
  void Pause(int seconds);

  // The teletype for a command interpreter's output (CR, LF, BS, BEL, TAB and FF act; other
  // bytes are written as characters).
  void Teletype(std::string_view bytes);
  // The keyboard buffer as a running command sees it: the oldest waiting key, taken; a key
  // pressed while it runs, kept for whoever reads next.
  std::optional<std::uint8_t> TakeWaitingKey();
  void KeepKey(std::uint8_t key) { waiting_keys_.push_back(key); }
  // What a running command's bridge waits on together with the command.
  console::Keyboard& keyboard() { return keyboard_; }
  void SetCursorVisible(bool visible);
  // The new line that follows a command which left the cursor on row 25.
  void NewLineIfOnLastRow();
  // Draws the model now.
  void Refresh();

  // Ticks of the 18.2 Hz timer in a pause of `seconds`.
  static long TicksFor(int seconds);

 private:
  void PrintCharacter(std::uint8_t ch);
  std::uint8_t WaitForKey();

  console::ScreenModel screen_;
  console::Display& display_;
  console::Keyboard& keyboard_;
  console::Clock& clock_;
  std::deque<std::uint8_t> waiting_keys_;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace diskcat::runtime
