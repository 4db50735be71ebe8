// The label written is the label typed: the bytes of the root directory's label entry and of the
// boot sector's label field, read back by mtools and checked by fsck.fat, for accented letters and
// every character a label may hold; and the Label dialog's keys as the cataloguer's console and a
// terminal of its own hand them over.

#include <signal.h>

#include <gtest/gtest.h>

#include "drive/fat/label_rules.h"
#include "cmd_test_support.h"
#include "fat_images.h"
#include "pty_session.h"
#include "text/code_page_437.h"

namespace diskcat::cmd::testing {
namespace {

constexpr const char* kLabelQuestion = "Volume label (11 characters, ENTER for none)? ";

struct LabelFields {
  std::string root;  // the label entry's 11 bytes; empty when there is none
  std::string boot;  // the extended boot sector's label field
};

LabelFields FieldsOf(const std::string& image) {
  const ImageLayout layout = LayoutOf(image);
  const std::string bytes = ReadFile(image);
  LabelFields fields;
  for (std::uint64_t at = layout.RootStart(); at + 32 <= bytes.size() && bytes[at] != 0; at += 32) {
    if (static_cast<std::uint8_t>(bytes[at]) != 0xE5 && bytes[at + 11] == 0x08) fields.root = bytes.substr(at, 11);
  }
  fields.boot = bytes.substr(layout.fat32 ? 71 : 43, 11);
  return fields;
}

std::string Padded(const std::string& label) { return label + std::string(11 - label.size(), ' '); }

// Code 255 is a no-break space to mtools; every other code is its glyph.
std::string Utf8Of(const std::string& cp437) {
  std::string text;
  for (char c : cp437) text += c == '\xFF' ? std::string("\xC2\xA0") : std::string(text::Cp437Glyph(static_cast<std::uint8_t>(c)));
  return text;
}

// mtools' own reading of the label, in code page 437, as UTF-8.
std::string MlabelShowsUtf8(const std::string& image) {
  RunOptions options;
  options.env = {{"MTOOLS_SKIP_CHECK", "1"}, {"DEFAULT_CODEPAGE", "437"}, {"LC_ALL", "C.UTF-8"}};
  return testing::Run({"mlabel", "-s", "-i", image, "::"}, options).out;
}

// fsck.fat takes every label byte from 80h up for invalid, which DOS does not: it checks the rest
// of the file system only where the label is ASCII.
void ExpectCleanUnlessAccented(const std::string& image, const std::string& label) {
  for (char c : label) {
    if (static_cast<unsigned char>(c) > 127) return;
  }
  const RunResult check = testing::Run({"fsck.fat", "-n", image});
  EXPECT_EQ(check.status, 0) << check.out;
}

RunResult Answer(const std::string& image, const std::string& typed) {
  RunOptions options;
  options.input = typed;
  return Interpreter("Label A:", image, options);
}

TEST(LabelBytesTest, AccentedLettersAndPunctuationAreWrittenAsTyped) {
  const struct {
    const char* title;
    std::string typed, label;
  } cases[] = {
      {"CAFE with an acute e", "caf\x82", "CAF\x90"},
      {"accented capitals of the code page", "\x84\x94\x81\x87\x86\x91\xA4", "\x8E\x99\x9A\x80\x8F\x92\xA5"},
      {"accents without a capital become plain capitals", "\x83\x85\x88\x89\x8A\x8B\x93\x96\xA0\xA1\xA2",
       "AAEEEIOUAIO"},
      {"capitals and sharp s stay", "\x90\x8E\x99\xE1\x9A", "\x90\x8E\x99\xE1\x9A"},
      {"punctuation", "!#$%&'()-@", "!#$%&'()-@"},
      {"more punctuation", "_`{}~ 1", "_`{}~ 1"},
      {"graphics and symbols", "\xB0\xC9\xDB\x9C\xF8\xFD\xAB", "\xB0\xC9\xDB\x9C\xF8\xFD\xAB"},
      {"no-break space", "A\xFF" "B", "A\xFF" "B"},
  };
  TempDir dir;
  for (const std::string& image : {MakeWithMformat(dir, "fat12.img", 1440),
                                   MakeWithMkfs(dir, "fat32.img", 40000, {"-F", "32", "-s", "1"})}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(image + ": " + c.title);
      const RunResult run = Answer(image, c.typed + "\r\n");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      const LabelFields fields = FieldsOf(image);
      EXPECT_EQ(fields.root, Padded(c.label));
      EXPECT_EQ(fields.boot, Padded(c.label));
      // mlabel adds what it would abbreviate a label to that is not a valid short name.
      const std::string shown = MlabelShowsUtf8(image), expected = " Volume label is " + Utf8Of(c.label);
      EXPECT_TRUE(shown == expected + std::string(11 - c.label.size(), ' ') + "\n" ||
                  shown == expected + " (abbr=" + Utf8Of(Padded(c.label)) + ")\n")
          << shown;
      EXPECT_NE(Interpreter("dir A:", image).out.find(" Volume in drive A is " + c.label + "\r\n"), std::string::npos);
      ExpectCleanUnlessAccented(image, c.label);
    }
  }
}

// Every byte a label may hold, typed between two letters, is written exactly as capitalised,
// "^" and the Greek letters included; mtools reads back the same character.
TEST(LabelBytesTest, EveryAllowedCharacterIsWrittenExactly) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  for (int code = 0x20; code <= 0xFF; ++code) {
    const char c = static_cast<char>(code);
    if (code == 0x7F || std::string_view("*?.,;:/\\|+=<>[]\"").find(c) != std::string_view::npos) continue;
    SCOPED_TRACE(code);
    const RunResult run = Answer(image, std::string("x") + c + "y\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string written = std::string("X") + fat::LabelCapital(c) + "Y";
    EXPECT_EQ(FieldsOf(image).root, Padded(written));
    EXPECT_EQ(FieldsOf(image).boot, Padded(written));
    const std::string shown = MlabelShowsUtf8(image), expected = " Volume label is " + Utf8Of(written);
    EXPECT_TRUE(shown.rfind(expected, 0) == 0) << shown;
    ExpectCleanUnlessAccented(image, written);
  }
}

// A control code typed into the line (Ctrl-A, Tab) is refused with the question again; the label
// stays as it was until an answer that may be written.
TEST(LabelBytesTest, AControlCodeTypedIsRefusedAndAskedForAgain) {
  for (const char control : {'\x01', '\t', '\x1A', '\x07'}) {
    SCOPED_TRACE(static_cast<int>(control));
    TempDir dir;
    const std::string image = MakeWithMformat(dir, "a.img", 1440);
    const RunResult run = Answer(image, std::string("a") + control + "b\r\nab\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::string("a^") + static_cast<char>('@' + control) + "b\r\nInvalid characters in volume label\r\n" +
                           kLabelQuestion + "ab\r\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(FieldsOf(image).root, Padded("AB"));
  }
}

// A label given after the command word comes from a Linux command line, in UTF-8; on the
// cataloguer's console it is code page 437 already.
TEST(LabelBytesTest, ALabelGivenOnTheCommandLineIsReadAsUtf8OutsideTheConsole) {
  const struct {
    const char* title;
    std::string given;
    std::map<std::string, std::string> env;
    int status;
    std::string label;  // empty: left as it was
    std::string told;
  } cases[] = {
      {"accented letters in UTF-8", "\xC3\xA4\xC3\xB6\xC3\xBC#&", {}, 0, "\x8E\x99\x9A#&", ""},
      {"a character with no code page 437 code", "a\xE2\x82\xAC" "b", {}, 1, "", "volume label - \xE2\x82\xAC\r\n"},
      {"bytes that are not UTF-8: a usage error", "a\xFF" "b", {}, 2, "", "the command line is not UTF-8"},
      {"an overlong form", "X\xE0\x81\x81Y", {}, 2, "", "the command line is not UTF-8"},
      {"code page 437 on the console", "caf\x82", {{"DISKCAT_CONSOLE", "cp437"}}, 0, "CAF\x90", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string image = MakeWithMformat(dir, "a.img", 1440);
    RunOptions options;
    options.env = c.env;
    const RunResult run = Interpreter("label A: " + c.given, image, options);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(FieldsOf(image).root, c.label.empty() ? "" : Padded(c.label));
    if (!c.told.empty()) {
      EXPECT_NE((run.out + run.err).find(c.told), std::string::npos) << run.out << run.err;
    }
  }
}

// Shown as the teletype shows it: the terminal makes each line feed CR LF.
std::string TeletypeShown(std::string text) {
  for (std::size_t at; (at = text.find("\r\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST(LabelBytesTest, OnTheCataloguersConsoleEachKeyIsAskedForAndEchoedRaw) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  ASSERT_EQ(Interpreter("label A:\xC3\x84" "B", image).status, 0);  // ÄB, given in UTF-8
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, {{"DISKCAT_DRIVE_A", image}},
                     PtySession::Mode::kCataloguerConsole);
  EXPECT_NE(session.WaitFor(kLabelQuestion).find(" Volume in drive A is \x8E" "B\r"), std::string::npos);
  // Escape cancels "xy"; code 0 (a cursor key) puts nothing in; Backspace takes the "e" back.
  for (char key : std::string("xy\x1B" "caf\x82\0e\b\r", 11)) ASSERT_TRUE(session.GiveKeyWhenAsked(key));
  std::string rest;
  EXPECT_EQ(session.Finish(&rest), 0);
  EXPECT_EQ(TeletypeShown(rest), "xy\\\r\ncaf\x82" "e\b \b\r\n");
  EXPECT_EQ(session.UnansweredRequests(), 0);  // no key asked for beyond the line
  EXPECT_EQ(session.LabelTried(), "CAF\x90");  // told to the cataloguer before it was written
  EXPECT_EQ(FieldsOf(image).root, Padded("CAF\x90"));
  EXPECT_EQ(FieldsOf(image).boot, Padded("CAF\x90"));
}

TEST(LabelBytesTest, OnATerminalOfItsOwnKeysAreDecodedAndLabelsShownAsGlyphs) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  ASSERT_EQ(Interpreter("label A:\xC3\x84" "B", image).status, 0);  // ÄB, given in UTF-8
  PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, {{"DISKCAT_DRIVE_A", image}});
  EXPECT_NE(session.WaitFor(kLabelQuestion).find(" Volume in drive A is \xC3\x84" "B\r"), std::string::npos);
  session.Type("wrong");
  session.WaitFor("wrong");
  session.Type("\x1B");  // a lone Escape, told from a sequence by the pause after it
  session.WaitFor("\\\r");
  session.Type("caf\xC3\xA9\x1B[A\x1BOP\x7F\xC3\xA9\r");  // UTF-8, cursor up, F1, Backspace
  std::string rest;
  EXPECT_EQ(session.Finish(&rest), 0);
  EXPECT_EQ(TeletypeShown(rest), "\r\ncaf\xC3\xA9\b \b\xC3\xA9\r\n");
  EXPECT_EQ(FieldsOf(image).root, Padded("CAF\x90"));
  const termios modes = session.Modes();
  EXPECT_TRUE(modes.c_lflag & ICANON);  // given back as it was found
  EXPECT_TRUE(modes.c_lflag & ECHO);
}

TEST(LabelBytesTest, ASignalDuringTheQuestionGivesTheTerminalBack) {
  TempDir dir;
  const std::string image = MakeWithMformat(dir, "a.img", 1440);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    PtySession session({DISKCAT_CMD_PATH, "/C", "Label A:"}, {{"DISKCAT_DRIVE_A", image}});
    session.WaitFor(kLabelQuestion);
    EXPECT_FALSE(session.Modes().c_lflag & ICANON);  // keys one at a time while it asks
    session.Signal(signal_number);
    EXPECT_EQ(session.Finish(), -1);  // ended by the signal
    EXPECT_TRUE(session.Modes().c_lflag & ICANON);
    EXPECT_TRUE(session.Modes().c_lflag & ECHO);
  }
}

}  // namespace
}  // namespace diskcat::cmd::testing
