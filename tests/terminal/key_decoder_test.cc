/*
 * Tests how KeyDecoder turns a terminal's bytes into key codes, mostly through a table of byte
 * bursts and the codes they must give. Decode plays a case's bursts into a fresh decoder and lets
 * the wait run out after each one. The two tests at the end call Feed and TimeOut themselves, to
 * see what the decoder holds back in between. Arrow, function and Alt keys are all expected as 0.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace diskcat::terminal;

namespace diskcat {
namespace {

using Keys = std::vector<int>;

// Feeds each burst of bytes, then lets the short wait run out, as a terminal would deliver them.
Keys Decode(const std::vector<std::string>& bursts) {
  // One decoder serves all bursts of a case, so what a burst leaves behind would show in the next.
  // The split matters: {"\x1bx"} is one Alt key and gives 0, while {"\x1b", "x"} gives 27 and then
  // 'x'.
  KeyDecoder decoder;
  KeyDecoder::Keys keys;
  for (const std::string& burst : bursts) {
    for (char byte : burst) decoder.Feed(static_cast<std::uint8_t>(byte), keys);
    decoder.TimeOut(keys);
  }
  // After a time-out nothing may be left waiting, however broken the input was.
  EXPECT_FALSE(decoder.Pending());
  return Keys(keys.begin(), keys.end());
}

// The keys are those of all bursts together, in order; the name is printed when the case fails.
struct Case {
  const char* name;
  std::vector<std::string> bursts;
  Keys keys;
};

// Some literals are written in two pieces because a hex escape swallows every hex digit after it:
// "\xac" "a" in one piece would read as \xaca. Ctrl-space needs std::string(1, '\0'), since a
// plain "\0" would convert to an empty string. Codes from 0x80 up are those of code page 437, so é
// is 0x82.
const Case kCases[] = {
    {"letters and digits", {"aZ7 "}, {'a', 'Z', '7', ' '}},
    {"enter as carriage return", {"\r"}, {13}},
    {"enter as line feed", {"\n"}, {13}},
    {"backspace as delete", {"\x7f"}, {8}},
    {"backspace as ctrl-h", {"\b"}, {8}},
    {"tab", {"\t"}, {9}},
    {"ctrl letters", {"\x01\x03\x11\x13\x16\x1a"}, {1, 3, 17, 19, 22, 26}},
    {"ctrl-space", {std::string(1, '\0')}, {0}},
    {"lone escape after the wait", {"\x1b"}, {27}},
    {"two escapes", {"\x1b\x1b"}, {27, 27}},
    {"escape then a key later", {"\x1b", "x"}, {27, 'x'}},
    {"arrow keys", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {0, 0, 0, 0}},
    {"ctrl-right", {"\x1b[1;5C"}, {0}},
    {"home and end", {"\x1b[H\x1b[F\x1b[1~\x1b[4~"}, {0, 0, 0, 0}},
    {"insert delete page keys", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {0, 0, 0, 0}},
    {"ctrl-delete", {"\x1b[3;5~"}, {0}},
    {"f1 to f4 as ss3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {0, 0, 0, 0}},
    {"f5 and f12", {"\x1b[15~\x1b[24~"}, {0, 0}},
    {"shift-f1 modified", {"\x1b[1;2P"}, {0}},
    {"ctrl-shift-f12", {"\x1b[24;6~"}, {0}},
    {"arrows in application mode", {"\x1bOA\x1bOD"}, {0, 0}},
    {"linux console f1", {"\x1b[[A"}, {0}},
    {"rxvt shift-insert", {"\x1b[2$"}, {0}},
    {"shift-tab", {"\x1b[Z"}, {0}},
    {"keypad enter in application mode", {"\x1bOM"}, {13}},
    {"keypad digits in application mode", {"\x1bOp\x1bOy\x1bOk"}, {'0', '9', '+'}},
    {"alt-letter", {"\x1bx"}, {0}},
    {"alt-digit", {"\x1b" "5"}, {0}},
    {"alt-bracket after the wait", {"\x1b["}, {0}},
    {"alt-o after the wait", {"\x1bO"}, {0}},
    {"alt-backspace ignored", {"\x1b\x7f", "a"}, {'a'}},
    {"alt-enter ignored", {"\x1b\r", "a"}, {'a'}},
    {"alt with a non-ascii letter", {"\x1b\xc3\xa9"}, {0}},
    {"sequence cut by a control byte", {"\x1b[1;\r"}, {0, 13}},
    {"sequence cut by a new escape", {"\x1b[1\x1b[A"}, {0, 0}},
    {"unfinished sequence after the wait", {"\x1b[1;5", "a"}, {0, 'a'}},
    {"keys right after a sequence", {"\x1b[Aq"}, {0, 'q'}},
    {"utf-8 accented letters", {"\xc3\xa9\xc3\x87"}, {0x82, 0x80}},
    {"utf-8 box drawing and shade", {"\xe2\x95\x94\xe2\x96\x91"}, {0xC9, 0xB0}},
    {"utf-8 no-break space", {"\xc2\xa0"}, {255}},
    {"utf-8 without a code is ignored", {"\xe2\x82\xac" "a"}, {'a'}},
    {"emoji ignored", {"\xf0\x9f\x98\x80" "b"}, {'b'}},
    {"overlong encoding ignored", {"\xc0\xa0\xe0\x80\xa0" "c"}, {'c'}},
    {"stray continuation byte ignored", {"\x82" "d"}, {'d'}},
    {"encoded surrogate ignored", {"\xed\xa0\x80" "g"}, {'g'}},
    {"past U+10FFFF ignored", {"\xf4\x90\x80\x80" "h"}, {'h'}},
    {"overlong three-byte A ignored", {"\xe0\x81\x81" "i"}, {'i'}},
    {"broken utf-8 then a key", {"\xc3" "e"}, {'e'}},
    {"half a character after the wait", {"\xe2\x95", "f"}, {'f'}},
    // 31 parameter bytes are taken as one broken key; the other 9 read as typed.
    {"endless parameters give up", {"\x1b[" + std::string(40, '1') + "g"}, {0, '1', '1', '1', '1', '1', '1', '1', '1', '1', 'g'}},
};

TEST(KeyDecoder, DecodesEachCase) {
  for (const Case& c : kCases) EXPECT_EQ(c.keys, Decode(c.bursts)) << c.name;
}

// Without a TimeOut an open sequence stays pending and gives no key; the final 'C' completes it to
// a single one.
TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  KeyDecoder decoder;
  KeyDecoder::Keys keys;
  // Looping over a std::string leaves out the literal's closing zero byte, which would otherwise
  // be fed as well.
  for (char byte : std::string("\x1b[1;5")) decoder.Feed(static_cast<std::uint8_t>(byte), keys);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_TRUE(keys.empty());
  decoder.Feed('C', keys);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(KeyDecoder::Keys{0}, keys);
}

TEST(KeyDecoder, TimeOutWithNothingWaitingGivesNothing) {
  KeyDecoder decoder;
  KeyDecoder::Keys keys;
  decoder.TimeOut(keys);
  EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace diskcat
