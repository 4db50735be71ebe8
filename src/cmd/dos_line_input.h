#pragma once
// DOS line input, as a command reads an answer from the keyboard: one key at a time, each shown
// as it is read. Enter ends the line; Backspace takes back the last character; Escape cancels
// what was typed so far (a "\" and a new line show it, and the line starts again); code 0 (a
// function, cursor or editing key) puts nothing into the line; other control codes go into the
// line and are shown as DOS shows them, a caret and a letter (Ctrl-A as ^A), so that the command
// can refuse them. A line feed ends a line too, except one that follows a carriage return (the
// line end of a file given as input).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace diskcat::cmd {

// Where the keys come from: one key code (code page 437; 0 for an extended key) per call, or
// nothing at the end of input.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual std::optional<std::uint8_t> NextKey() = 0;
};

// How the line input shows what it read.
class LineEcho {
 public:
  virtual ~LineEcho() = default;
  // A character put into the line.
  virtual void Typed(char c) = 0;
  // The terminal's own moves: "\b \b", "\\\r\n", "\r\n", the bell, a control code as "^A".
  virtual void Control(std::string_view bytes) = 0;
};

class DosLineInput {
 public:
  DosLineInput(KeySource& keys, LineEcho& echo) : keys_(keys), echo_(echo) {}

  // The line typed, without its end. Empty at the end of input before any key.
  std::optional<std::string> ReadLine();

 private:
  // Applies one key; true when it ended the line.
  bool Apply(std::uint8_t key, std::string& line);

  KeySource& keys_;
  LineEcho& echo_;
  bool after_carriage_return_ = false;
};

}  // namespace diskcat::cmd
