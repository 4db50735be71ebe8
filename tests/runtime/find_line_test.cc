// FindLine against the loop it stands for: `while (!AtEnd) { ReadLine; if (line == text) hit }`.
// Each case searches a file again and again until a miss or a failure, and both ways must leave
// the same transcript: every result, the line buffer after it, AtEnd after it, and the ReadLine
// that follows the last search.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "channels_fixture.h"
#include "text/text_limit.h"

namespace diskcat::testing {
namespace {

constexpr std::size_t kBuffer = 1 << 16;  // the reader's buffer: the boundaries worth testing

using FindLineTest = ChannelsTest;

// Bytes shown so that a difference can be read: controls as \xNN, long runs cut short.
std::string Shown(const std::string& bytes) {
  std::string shown = "[" + std::to_string(bytes.size()) + "] ";
  for (std::size_t i = 0; i < bytes.size() && i < 40; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    static const char kHex[] = "0123456789abcdef";
    if (byte < 32 || byte >= 127) {
      shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    } else {
      shown += static_cast<char>(byte);
    }
  }
  if (bytes.size() > 40) shown += "..." + bytes.substr(bytes.size() - 5);
  return shown;
}

bool LineByLine(runtime::Channels& channels, int channel, const std::string& text, std::string& line) {
  while (!channels.AtEnd(channel)) {
    channels.ReadLine(channel, line);
    if (line == text) return true;
  }
  return false;
}

// "error N naming FILE" when `operation` fails, else "".
std::string FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const dos::SystemError& failure) {
    return "error " + std::to_string(failure.number()) + " naming " + failure.file();
  }
  return "";
}

// What a search and the next AtEnd leave; "error N ..." for a failure.
std::string Search(runtime::Channels& channels, bool fast, const std::string& text, std::string& line, bool& hit) {
  hit = false;
  std::string step = FailureOf([&] {
    hit = fast ? channels.FindLine(3, text, line) : LineByLine(channels, 3, text, line);
  });
  if (step.empty()) step = hit ? "hit" : "miss";
  step += ", line " + Shown(line);
  bool at_end = false;
  const std::string end_failure = FailureOf([&] { at_end = channels.AtEnd(3); });
  step += !end_failure.empty() ? ", AtEnd " + end_failure : at_end ? ", at end" : ", not at end";
  return step;
}

// The searches for `text` in `bytes` until one misses (or after `most`), then one ReadLine.
std::vector<std::string> Transcript(const std::string& bytes, const std::string& text, bool fast,
                                    std::size_t most = 100000) {
  WriteFile("search.cat", bytes);
  runtime::Channels channels;
  channels.OpenForInput(3, "search.cat");
  std::vector<std::string> steps;
  std::string line = "before";
  // A failure can repeat at the same place, so searching goes on past at most three.
  for (std::size_t search = 0, failures = 0; search < most && failures < 3; ++search) {
    bool hit = false;
    const std::string step = Search(channels, fast, text, line, hit);
    steps.push_back(step);
    if (step.rfind("error", 0) == 0) {
      ++failures;
    } else if (!hit) {
      break;
    }
  }
  const std::string failure = FailureOf([&] { channels.ReadLine(3, line); });
  steps.push_back("then ReadLine " + (!failure.empty() ? failure : Shown(line)));
  return steps;
}

// The first search's result as Search() words it, up to the line.
std::string FirstResult(const std::vector<std::string>& steps) { return steps.front().substr(0, steps.front().find(',')); }

std::string Repeated(const std::string& line, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += line;
  return bytes;
}

// CR LF lines of `width` characters filling the file up to exactly `offset` bytes (the last line
// padded or shortened so that it ends there).
std::string LinesUpTo(std::size_t offset, std::size_t width = 38) {
  std::string bytes;
  std::size_t number = 0;
  while (bytes.size() + width + 2 <= offset) {
    std::string line = "L" + std::to_string(number++);
    line.resize(width, '.');
    bytes += line + "\r\n";
  }
  if (bytes.size() < offset) {
    const std::size_t rest = offset - bytes.size();
    bytes += rest >= 2 ? std::string(rest - 2, 'p') + "\r\n" : std::string(rest, 'p');
  }
  return bytes;
}

struct Case {
  const char* name;
  std::string bytes;
  std::string text;
  const char* first;  // the first search's result: "hit", "miss" or "error N naming FILE"
};

std::vector<Case> Cases() {
  const std::string longest(text::kLongestText, 'x');
  const std::string too_long = longest + "y";
  const std::string at_edge = LinesUpTo(kBuffer - 4) + "abc";  // the next byte is the buffer's last
  return {
      {"hit in the middle", "[A]\r\n[B]\r\n[C]\r\n", "[B]", "hit"},
      {"miss", "[A]\r\n[B]\r\n", "[C]", "miss"},
      {"hit on the first line", "[A]\r\n[B]\r\n", "[A]", "hit"},
      {"hit on the last line", "[A]\r\n[B]\r\n", "[B]", "hit"},
      {"hit on a last line without a line end", "[A]\r\n[B]", "[B]", "hit"},
      {"hit on a last line ended by Ctrl-Z", "[A]\r\n[B]\x1a[C]\r\n", "[B]", "hit"},
      {"nothing after Ctrl-Z is searched", "[A]\r\n\x1a[B]\r\n", "[B]", "miss"},
      {"Ctrl-Z right after a CR", "[A]\r\x1a[B]\r\n", "[A]", "hit"},
      {"Ctrl-Z right after a CR, searched past", "[A]\r\x1a[B]\r\n", "[B]", "miss"},
      {"CR alone ends lines", "[A]\r[B]\r[C]", "[B]", "hit"},
      {"repeated hits", Repeated("[A]\r\nfile\r\n", 50), "[A]", "hit"},
      {"empty text finds empty lines", "a\r\n\r\nb\r\r\n\r", "", "hit"},
      {"empty text misses a file without empty lines", "a\r\nb\r\n", "", "miss"},
      {"empty file", "", "[A]", "miss"},
      {"file of one Ctrl-Z", "\x1a", "[A]", "miss"},
      {"text is a prefix of a line", "[AB]\r\n[A]B\r\n", "[A]", "miss"},
      {"a line is a prefix of the text", "[A\r\n[A]\r\n", "[A]B", "miss"},
      {"a lone LF is kept in the line", "[A]\n[B]\r\n", "[A]\n[B]", "hit"},
      {"a lone LF keeps a line from matching", "[A]\nx\r\n[A]\r\n", "[A]", "hit"},
      {"LF CR is kept in the line", "x\r\n[A]\n\rB\r\n", "[A]\n\rB", "hit"},
      {"LF right after CR LF starts the next line", "x\r\n\n[A]\r\n", "\n[A]", "hit"},
      {"NUL inside the match", std::string("x\r\n[A\0]\r\n", 9), "[A]", "hit"},
      {"NUL right after a CR", std::string("[A]\r\0\n[B]\r\n", 11), "\n[B]", "hit"},
      {"text holding a NUL never matches", std::string("[A\0]\r\n", 6), std::string("[A\0]", 4), "miss"},
      {"text holding a CR never matches", "[A]\r[B]\r\n", "[A]\r[B]", "miss"},
      {"high bytes compare as they are", "\x82\xff\r\n\xb3\r\n", "\xb3", "hit"},
      {"a too-long line before the hit", "a\r\n" + too_long + "\r\n[A]\r\n", "[A]", "error 14 naming search.cat"},
      {"a too-long line after the hit", "[A]\r\n" + too_long + "\r\n[A]\r\n", "[A]", "hit"},
      {"the longest line before the hit", "a\r\n" + longest + "\r\n[A]\r\n", "[A]", "hit"},
      {"the longest line is the hit", "a\r\n" + longest + "\r\n", longest, "hit"},
      {"a too-long line of kept LFs", "a\r\n" + std::string(text::kLongestText + 1, '\n') + "\r\n", "[A]", "error 14 naming search.cat"},
      {"too long at a CR after an LF, then an LF",
       "a\r\n" + std::string(text::kLongestText - 1, 'x') + "\n\r\n[A]\r\n", "[A]", "error 14 naming search.cat"},
      {"a too-long last line without a line end", "a\r\n" + too_long, "[A]", "error 14 naming search.cat"},
      {"hit on a line crossing the buffer's end", LinesUpTo(kBuffer - 2) + "[A]\r\n", "[A]", "hit"},
      {"hit on the line after a CR at the buffer's last byte", at_edge + "\r[A]\r\n", "[A]", "hit"},
      {"CR LF split across the buffer's end", at_edge + "\r\n[A]\r\n", "[A]", "hit"},
      {"CR LF as the buffer's last two bytes", LinesUpTo(kBuffer) + "[A]\r\n", "[A]", "hit"},
      {"hit ending at a CR at the buffer's last byte", LinesUpTo(kBuffer - 4) + "[A]\r\n", "[A]", "hit"},
      {"Ctrl-Z after a CR at the buffer's last byte", at_edge + "\r\x1a[A]\r\n", "[A]", "miss"},
      {"NUL after a CR at the buffer's last byte", at_edge + "\r" + std::string("\0[A]\r\n", 6), "[A]", "hit"},
      {"LF CR split across the buffer's end", LinesUpTo(kBuffer - 4) + "[A]\n\rB\r\n", "[A]\n\rB", "hit"},
      {"a lone LF at the buffer's first byte", LinesUpTo(kBuffer) + "\n[A]\r\n", "\n[A]", "hit"},
      {"hit at the start of the second buffer", LinesUpTo(kBuffer) + "[A]\r\n", "[A]", "hit"},
      {"hit in the third buffer", LinesUpTo(2 * kBuffer + 100, 11) + "[A]\r\n", "[A]", "hit"},
      {"miss over several buffers of short lines", LinesUpTo(3 * kBuffer + 7, 10), "[A]", "miss"},
      {"a too-long line across the buffer's end", LinesUpTo(kBuffer - 100) + too_long + "\r\n[A]\r\n", "[A]", "error 14 naming search.cat"},
      {"the longest line across the buffer's end", LinesUpTo(kBuffer - 100) + longest + "\r\n[A]\r\n", "[A]", "hit"},
      {"NUL inside the match across the buffer's end",
       LinesUpTo(kBuffer - 2) + std::string("[\0A]\r\n", 6), "[A]", "hit"},
  };
}

TEST_F(FindLineTest, EachCaseLeavesWhatTheLineByLineLoopLeaves) {
  for (const Case& c : Cases()) {
    const std::vector<std::string> loop = Transcript(c.bytes, c.text, false);
    EXPECT_EQ(FirstResult(loop), c.first) << c.name;
    EXPECT_EQ(Transcript(c.bytes, c.text, true), loop) << c.name;
  }
}

// Line ends, kept LFs and the hit at every offset around a buffer boundary, so that each lands on
// every position of a scanned block.
TEST_F(FindLineTest, EveryOffsetAroundTheBufferEndMatchesTheLoop) {
  const char* tails[] = {"[AB]\r\n[AB]\r\nz", "[AB]\r[AB]\r\nz", "\n\r[AB]\r\n[AB]\r\n", "[AB]\n\r\n[AB]\r"};
  for (std::size_t at = kBuffer - 70; at <= kBuffer + 70; ++at) {
    for (const char* tail : tails) {
      const std::string bytes = LinesUpTo(at) + tail;
      EXPECT_EQ(Transcript(bytes, "[AB]", true), Transcript(bytes, "[AB]", false)) << Shown(tail) << " at " << at;
    }
  }
}

// Files of a few letters and every byte the reader acts on, in lines both short and long, so that
// controls land on block and buffer edges in every combination.
TEST_F(FindLineTest, RandomFilesOfLineControlsMatchTheLoop) {
  std::mt19937 generator(20261221);
  const char alphabet[] = {'a', 'b', '\r', '\r', '\n', '\0', '\x1a'};
  for (int file = 0; file < 60; ++file) {
    std::string bytes;
    const std::size_t size = file < 40 ? generator() % 400 : kBuffer - 300 + generator() % 600;
    const unsigned rare_one_in = file % 3 == 0 ? 4 : 200;
    while (bytes.size() < size) {
      if (generator() % rare_one_in == 0) {
        bytes += alphabet[generator() % sizeof(alphabet)];
      } else {
        bytes += generator() % 3 == 0 ? "\r\n" : generator() % 2 == 0 ? "a" : "b";
      }
    }
    for (const std::string text : {"", "a", "ab", "b\nb", "aa"}) {
      EXPECT_EQ(Transcript(bytes, text, true, 500), Transcript(bytes, text, false, 500))
          << "file " << file << ", text " << Shown(text);
    }
  }
}

TEST_F(FindLineTest, FailsAsTheLoopWouldOnAChannelThatCannotBeSearched) {
  WriteFile("out.txt", "");
  channels.OpenForOutput(2, "out.txt");
  std::string line = "before";
  EXPECT_EQ(FailureOf([&] { channels.FindLine(2, "[A]", line); }), FailureOf([&] { channels.AtEnd(2); }));
  EXPECT_EQ(ErrorOf([&] { channels.FindLine(2, "[A]", line); }), dos::kBadFileMode);
  EXPECT_EQ(FailureOf([&] { channels.FindLine(4, "[A]", line); }), FailureOf([&] { channels.AtEnd(4); }));
  EXPECT_EQ(ErrorOf([&] { channels.FindLine(4, "[A]", line); }), dos::kBadFileNameOrNumber);
  EXPECT_EQ(line, "before");
}

}  // namespace
}  // namespace diskcat::testing
