// How ReadLine splits a file into lines, where the data ends, and how long a line may be.

#include <string>
#include <vector>

#include "channels_fixture.h"

using namespace diskcat::dos;

namespace diskcat::testing {
namespace {

using Lines = std::vector<std::string>;
using LineSplittingTest = ChannelsTest;

struct SplitCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

// A string built from a bare char pointer stops at the first NUL, so cases with NUL bytes pass
// their size. "o\0n\0e\r\n" is 7 bytes, not counting the NUL that ends the literal.
std::string Bytes(const char* text, std::size_t size) { return std::string(text, size); }

TEST_F(LineSplittingTest, LinesEndAtACarriageReturnWithOrWithoutItsLineFeed) {
  // A line feed belongs to a line end only when it directly follows the CR. In "a\r\0\nb" the NUL
  // is dropped, yet it still parts CR from LF, so the LF opens the next line. After a kept LF, one
  // CR is kept with it: "a\n\r\rb" keeps the first CR as text and only the second ends the line.
  const SplitCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"a lone LF is kept", "one\ntwo\r\n", {"one\ntwo"}},
      {"LF CR is kept", "one\n\rtwo\r\n", {"one\n\rtwo"}},
      {"LF CR CR: the second CR ends the line", "a\n\r\rb\r\n", {"a\n\r", "b"}},
      {"LF right after CR LF starts the next line", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"CR CR LF is an empty line after the first", "a\r\r\nb", {"a", "", "b"}},
      {"NUL bytes are dropped", Bytes("o\0n\0e\r\n", 7), {"one"}},
      {"a NUL after CR starts the next line", Bytes("a\r\0\nb\r\n", 7), {"a", "\nb"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"blanks, quotes and commas are ordinary", "  \"a\", b  \r\n", {"  \"a\", b  "}},
      {"codes of 128 and more unchanged", "\x82\xff\xb3\r\n", {"\x82\xff\xb3"}},
      {"the last line without a line end", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z ends the data", "one\r\n\x1atwo\r\n", {"one"}},
      {"Ctrl-Z ends a line without a line end", "one\x1atwo", {"one"}},
      {"a final Ctrl-Z reads like none", "one\r\ntwo\r\n\x1a", {"one", "two"}},
      {"an empty file has no lines", "", {}},
      {"a file of Ctrl-Z has no lines", "\x1a", {}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.name;
}

TEST_F(LineSplittingTest, ReadingPastTheLastLineFailsAndLeavesTheTargetAlone) {
  WriteFile("two.txt", "one\r\ntwo");
  channels.OpenForInput(1, "two.txt");
  std::string line;
  channels.ReadLine(1, line);
  // "two" has no line end, so the end of the data closes it. This read must still succeed, and
  // only the one after it fails.
  channels.ReadLine(1, line);
  EXPECT_EQ(line, "two");
  EXPECT_TRUE(channels.AtEnd(1));
  EXPECT_EQ(ErrorOf([&] { channels.ReadLine(1, line); }), kInputPastEndOfFile);
  EXPECT_EQ(line, "two");
}

TEST_F(LineSplittingTest, AnEmptyFileIsAtItsEndAtOnce) {
  WriteFile("empty.txt", "");
  channels.OpenForInput(1, "empty.txt");
  EXPECT_TRUE(channels.AtEnd(1));
  std::string line = "before";
  EXPECT_EQ(ErrorOf([&] { channels.ReadLine(1, line); }), kInputPastEndOfFile);
  EXPECT_EQ(line, "before");
}

TEST_F(LineSplittingTest, CtrlZEndsTheFileForGood) {
  // The literal is split because a hex escape takes every hex digit that follows. Written as one
  // literal, the 'b' would become part of the escape.
  WriteFile("z.txt", "a\r\n\x1a" "b\r\n");
  channels.OpenForInput(1, "z.txt");
  std::string line;
  channels.ReadLine(1, line);
  // Neither AtEnd nor a failed ReadLine may step over the Ctrl-Z. If one did, a later attempt
  // would find the "b" line behind it.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    EXPECT_TRUE(channels.AtEnd(1)) << "attempt " << attempt;
    EXPECT_EQ(ErrorOf([&] { channels.ReadLine(1, line); }), kInputPastEndOfFile) << "attempt " << attempt;
  }
  EXPECT_EQ(line, "a");
}

TEST_F(LineSplittingTest, AtEndLeavesTheNextByteUnread) {
  WriteFile("ab.txt", "ab\r\n");
  channels.OpenForInput(1, "ab.txt");
  EXPECT_FALSE(channels.AtEnd(1));
  // The second call shows that asking consumes nothing. If AtEnd took a byte, the read below would
  // not return the whole "ab".
  EXPECT_FALSE(channels.AtEnd(1));
  std::string line;
  channels.ReadLine(1, line);
  EXPECT_EQ(line, "ab");
}

// A file whose byte at `offset` is the first of `pair`, the bytes before it forming lines of at
// most 1000 characters, with "end" after the pair.
std::string WithPairAt(std::size_t offset, const std::string& pair, Lines& before) {
  std::string bytes;
  // Each full line takes 1002 bytes with its CR LF, and the loop adds one only while it ends at or
  // before `offset`, so the subtraction below cannot wrap. For offset 4096, four lines take 4008
  // bytes and 88 'z' bytes fill the rest.
  while (bytes.size() + 1002 <= offset) {
    const std::string line(1000, static_cast<char>('a' + before.size() % 26));
    bytes += line + "\r\n";
    before.push_back(line);
  }
  before.push_back(std::string(offset - bytes.size(), 'z'));
  // The filler line goes in without a line end, because `pair` follows it directly. What the pair
  // does to that line is left to the caller, who completes `before`.
  return bytes + before.back() + pair + "end\r\n";
}

TEST_F(LineSplittingTest, ALineEndSplitAcrossReadBuffersIsStillOneLineEnd) {
  // The offsets lie on and just before powers of two. At 511 the CR is the last byte of the first
  // 512 and its LF the first byte of the next block; at 512 both lie in the next block.
  const std::size_t offsets[] = {511, 512, 4095, 4096, 8191, 65535, 65536, 131071};
  for (std::size_t offset : offsets) {
    Lines crlf;
    const std::string crlf_file = WithPairAt(offset, "\r\n", crlf);
    crlf.push_back("end");
    EXPECT_EQ(LinesOf(crlf_file), crlf) << "CR LF with the CR at offset " << offset;

    Lines lfcr;
    const std::string lfcr_file = WithPairAt(offset, "\n\r", lfcr);
    // LF CR is text, not a line end, so "end" continues the filler line instead of starting a new
    // one.
    lfcr.back() += "\n\rend";
    EXPECT_EQ(LinesOf(lfcr_file), lfcr) << "LF CR with the LF at offset " << offset;

    Lines cr;
    // Here the byte after the CR is the 'e' of "end". Looking ahead for a line feed must not
    // swallow it.
    const std::string cr_file = WithPairAt(offset, "\r", cr);
    cr.push_back("end");
    EXPECT_EQ(LinesOf(cr_file), cr) << "CR alone at offset " << offset;
  }
}

TEST_F(LineSplittingTest, ALongLineAcrossReadBuffersArrivesWhole) {
  std::string line;
  // The digits repeat every ten characters, so a lost or doubled byte shifts all that follow and
  // shows up in the comparison. 32767 characters is the longest line that can be read.
  for (int i = 0; i < 32767; ++i) line += static_cast<char>('0' + i % 10);
  const std::string padding(30000, 'p');
  EXPECT_EQ(LinesOf("x\r\n" + padding + "\r\n" + line), (Lines{"x", padding, line}))
      << "the last line runs from offset 30005 across offset 65536";
}

struct LengthCase {
  const char* name;
  std::string bytes;
  int error;
};

TEST_F(LineSplittingTest, LinesLongerThan32767CharactersRunOutOfStringSpace) {
  const std::string longest(32767, 'x');
  // The limit counts the characters kept, not the bytes read. Five dropped NULs after 32767
  // characters cost nothing, while a lone LF is kept and becomes character 32768. An error of 0
  // stands for a read that succeeds.
  const LengthCase cases[] = {
      {"32767 characters", longest + "\r\n", 0},
      {"32767 characters and dropped NULs", longest + std::string(5, '\0') + "\r\n", 0},
      {"32768 characters", longest + "y\r\n", kOutOfStringSpace},
      {"32768 characters, the last a kept LF", longest + "\n", kOutOfStringSpace},
      {"32768 characters, all kept LFs", std::string(32768, '\n'), kOutOfStringSpace},
      {"100000 characters without a line end", std::string(100000, 'x'), kOutOfStringSpace},
  };
  for (const LengthCase& c : cases) {
    WriteFile("long.txt", c.bytes);
    // Each case gets its own Channels, so channel 1 is free again without closing the one from the
    // case before.
    runtime::Channels fresh;
    fresh.OpenForInput(1, "long.txt");
    std::string line = "before";
    EXPECT_EQ(ErrorOf([&] { fresh.ReadLine(1, line); }), c.error) << c.name;
    if (c.error != 0) {
      // Comparing inside EXPECT_TRUE keeps a long string out of the failure message, which gives
      // its size instead.
      EXPECT_TRUE(line == "before") << c.name << ": the target holds " << line.size() << " characters";
    } else {
      EXPECT_EQ(line.size(), 32767u) << c.name;
    }
  }
}

}  // namespace
}  // namespace diskcat::testing
