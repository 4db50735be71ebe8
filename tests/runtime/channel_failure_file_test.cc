// A failing channel operation names the file it concerned, as the program named it, so that a
// report can say which file failed.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "channels_fixture.h"
#include "text/text_limit.h"

namespace diskcat::testing {
namespace {

using ChannelFailureFileTest = ChannelsTest;

// The file named by the failure of `operation`; "(no failure)" when it did not fail.
std::string FileOf(const std::function<void()>& operation) {
  // Only dos::SystemError is caught, so an exception of another type escapes and fails the test
  // instead of passing for a missing name.
  try {
    operation();
  } catch (const dos::SystemError& failure) {
    return failure.file();
  }
  return "(no failure)";
}

// The name reported is the spelling given to the open call, not the one on disk: the file is
// master.cat but the failure says MASTER.CAT. For reads and end tests the channel therefore has to
// remember that spelling after opening.
TEST_F(ChannelFailureFileTest, EachFailureNamesItsFileAsTheProgramNamedIt) {
  // Five characters over the longest text, so opening succeeds and it is ReadLine that fails.
  WriteFile("master.cat", std::string(text::kLongestText + 5, 'x') + "\r\n");
  WriteFile("short.txt", "one\r\n");
  MakeDirectory("sub");
  std::string line;
  struct Case {
    const char* what;
    std::function<void()> operation;
    std::string file;
  };
  const Case cases[] = {
      {"missing file", [&] { channels.OpenForInput(1, "NOSUCH.CAT"); }, "NOSUCH.CAT"},
      {"directory for output", [&] { channels.OpenForOutput(1, "SUB"); }, "SUB"},
      {"bad name", [&] { channels.OpenForInput(1, "a*b"); }, "a*b"},
      {"line too long, found ignoring case",
       [&] {
         channels.OpenForInput(2, "MASTER.CAT");
         channels.ReadLine(2, line);
       },
       "MASTER.CAT"},
      {"read past the end",
       [&] {
         channels.OpenForInput(3, "short.txt");
         // The first read takes the only line, "one"; the second is the one that fails.
         channels.ReadLine(3, line);
         channels.ReadLine(3, line);
       },
       "short.txt"},
      {"end test on an output channel",
       [&] {
         channels.OpenForOutput(4, "out.txt");
         channels.AtEnd(4);
       },
       "out.txt"},
      {"closed channel: no file", [&] { channels.ReadLine(9, line); }, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileOf(c.operation), c.file) << c.what;
    // Several cases leave their channel open after failing, so everything is closed before the
    // next one.
    channels.CloseAll();
  }
}

// second.txt is empty, so the first read from it fails at once. The name has to be replaced at
// each open, or the failure would blame first.txt.
TEST_F(ChannelFailureFileTest, AReopenedChannelNamesItsNewFile) {
  WriteFile("first.txt", "a\r\nb\r\n");
  WriteFile("second.txt", "");
  std::string line;
  channels.OpenForInput(1, "first.txt");
  channels.CloseChannel(1);
  channels.OpenForInput(1, "second.txt");
  EXPECT_EQ(FileOf([&] { channels.ReadLine(1, line); }), "second.txt");
}

}  // namespace
}  // namespace diskcat::testing
