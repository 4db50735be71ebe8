// DOS line input: the line each key sequence gives and what is shown while it is typed.

#include "cmd/dos_line_input.h"

#include <gtest/gtest.h>

#include "text/text_limit.h"

namespace diskcat::cmd {
namespace {

// Once the keys run out, at_ stays at the end and every further call gives nullopt, which stands
// for the end of input.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::string keys) : keys_(std::move(keys)) {}
  std::optional<std::uint8_t> NextKey() override {
    if (at_ == keys_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(keys_[at_++]);
  }

 private:
  std::string keys_;
  std::size_t at_ = 0;
};

// Typed characters and control bytes land in one string in call order, so the tests check what the
// screen gets, not which of the two calls sent it.
class RecordedEcho : public LineEcho {
 public:
  void Typed(char c) override { shown += c; }
  void Control(std::string_view bytes) override { shown += bytes; }
  std::string shown;
};

struct LineCase {
  const char* title;
  std::string keys;
  std::vector<std::optional<std::string>> lines;  // what each ReadLine returns, in turn
  std::string shown;
};

// A backspace shows as "\b \b": step back, blank the column, step back again. A control code such
// as ^A fills two columns, so taking it back sends that twice. The explicit length 7 keeps the
// zero bytes in the keys; they are dropped and the b after the first one stays, giving "abc". The
// literal is split after \x07 because b would be read as one more hex digit.
const LineCase kLineInputs[] = {
    {"plain line", "my disk\r", {"my disk", std::nullopt}, "my disk\r\n"},
    {"backspace takes back the last character", "abx\bc\r", {"abc"}, "abx\b \bc\r\n"},
    {"delete works as backspace", "ab\x7F\r", {"a"}, "ab\b \b\r\n"},
    {"backspace on an empty line shows nothing", "\b\ba\r", {"a"}, "a\r\n"},
    {"escape cancels what was typed", "wrong\x1Bright\r", {"right"}, "wrong\\\r\nright\r\n"},
    {"escape on an empty line", "\x1B\r", {""}, "\\\r\n\r\n"},
    {"escape then backspace", "ab\x1B\bc\r", {"c"}, "ab\\\r\nc\r\n"},
    {"extended keys put nothing in", std::string("a\0b\0\0c\r", 7), {"abc"}, "abc\r\n"},
    {"other control codes are kept and shown with a caret", "a\x01\x09\x1A\x07" "b\r", {"a\x01\x09\x1A\x07" "b"},
     "a^A^I^Z^Gb\r\n"},
    {"backspace takes back both columns of a control code", "a\x01\bb\r", {"ab"}, "a^A\b \b\b \bb\r\n"},
    {"code page 437 letters are kept", "caf\x82\r", {"caf\x82"}, "caf\x82\r\n"},
    {"enter alone is an empty line", "\r", {"", std::nullopt}, "\r\n"},
    {"line feed ends a line", "a\nb\n", {"a", "b", std::nullopt}, "a\r\nb\r\n"},
    {"line feed after carriage return is one line end", "a\r\nb\r\n", {"a", "b", std::nullopt}, "a\r\nb\r\n"},
    {"a second line feed is an empty line", "a\r\n\n", {"a", "", std::nullopt}, "a\r\n\r\n"},
    {"end of input ends the last line", "abc", {"abc", std::nullopt}, "abc"},
    {"nothing at all", "", {std::nullopt}, ""},
    {"two answers, one after the other", "\ry\r", {"", "y"}, "\r\ny\r\n"},
};

TEST(DosLineInputTest, KeysGiveTheLineAndTheEcho) {
  for (const LineCase& c : kLineInputs) {
    SCOPED_TRACE(c.title);
    ScriptedKeys keys(c.keys);
    RecordedEcho echo;
    // One reader serves the whole case, because a line feed may only be reached by a later
    // ReadLine than the one that took its carriage return.
    DosLineInput input(keys, echo);
    for (const std::optional<std::string>& expected : c.lines) EXPECT_EQ(input.ReadLine(), expected);
    EXPECT_EQ(echo.shown, c.shown);
  }
}

TEST(DosLineInputTest, AFullLineRingsTheBellInsteadOfGrowing) {
  // The two keys past the limit ring one bell each and are dropped, and Enter still ends the line.
  ScriptedKeys keys(std::string(text::kLongestText + 2, 'x') + "\r");
  RecordedEcho echo;
  DosLineInput input(keys, echo);
  EXPECT_EQ(input.ReadLine(), std::string(text::kLongestText, 'x'));
  EXPECT_EQ(echo.shown, std::string(text::kLongestText, 'x') + "\a\a\r\n");
}

}  // namespace
}  // namespace diskcat::cmd
