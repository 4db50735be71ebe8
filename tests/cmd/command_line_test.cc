/*
 * Checks how a typed command line is split into command word, arguments and redirections, and how
 * words and the null device are recognised. Describe turns each parsed line into one string, so a
 * table row can compare the whole result at once.
 */
#include "cmd/command_line.h"

#include <gtest/gtest.h>

#include "cmd/redirection.h"

namespace diskcat::cmd {
namespace {

using Kind = Redirection::Kind;

// Arguments stand in closed angle brackets, an input redirection has only the opening one: "label
// A:<answer.txt" gives "[label] <A:> <answer.txt". Redirections come last wherever they were
// typed, so ">out.txt dir A:" and "dir A: > out.txt" read the same.
std::string Describe(const CommandLine& line) {
  std::string text = "[" + line.word + "]";
  for (const std::string& arg : line.args) text += " <" + arg + ">";
  for (const Redirection& r : line.redirections) {
    text += r.kind == Kind::kOutput ? " >" : r.kind == Kind::kAppend ? " >>" : " <";
    text += r.name;
  }
  return text;
}

TEST(ParseCommandLineTest, WordsArgumentsAndRedirections) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"dir A:>dirx.txt", "[dir] <A:> >dirx.txt"},
      {"copy dirx.txt diry.txt>nul", "[copy] <dirx.txt> <diry.txt> >nul"},
      {"copy dirz.udt + dirx.txt dirz.udt>nul", "[copy] <dirz.udt> <+> <dirx.txt> <dirz.udt> >nul"},
      {"copy a+b a", "[copy] <a> <+> <b> <a>"},
      {"del dirx.txt>nul", "[del] <dirx.txt> >nul"},
      {"Label A:", "[Label] <A:>"},
      {"  mode   co80  ", "[mode] <co80>"},
      {"dir A: > out.txt", "[dir] <A:> >out.txt"},
      {">out.txt dir A:", "[dir] <A:> >out.txt"},
      {"dir A:>>log.txt", "[dir] <A:> >>log.txt"},
      {"label A:<answer.txt", "[label] <A:> <answer.txt"},
      {"dir\tA:", "[dir] <A:>"},
      {"", "[]"},
      {"   ", "[]"},
  };
  for (const auto& c : cases) {
    const auto line = ParseCommandLine(c.text);
    // An empty or blank line must parse too, to an empty word; only a refused line is false.
    ASSERT_TRUE(line) << c.text;
    EXPECT_EQ(Describe(*line), c.expected) << c.text;
  }
}

TEST(ParseCommandLineTest, RedirectionWithoutAFileIsRefused) {
  EXPECT_FALSE(ParseCommandLine("dir A:>"));
  EXPECT_FALSE(ParseCommandLine("dir A: >  "));
  // The blank keeps the two signs from being read as ">>", so the first one has no name.
  EXPECT_FALSE(ParseCommandLine("dir A:> >x"));
}

TEST(IsWordTest, IgnoresCaseOfAsciiLettersOnly) {
  EXPECT_TRUE(IsWord("DIR", "dir"));
  EXPECT_TRUE(IsWord("Label", "label"));
  EXPECT_FALSE(IsWord("dirx", "dir"));
  EXPECT_FALSE(IsWord("\x84ir", "dir"));
}

TEST(IsNullDeviceTest, NulInAnyCaseAndDirectory) {
  EXPECT_TRUE(IsNullDevice("nul"));
  EXPECT_TRUE(IsNullDevice("NUL"));
  EXPECT_TRUE(IsNullDevice("NUL:"));
  EXPECT_TRUE(IsNullDevice("sub\\nul"));
  EXPECT_FALSE(IsNullDevice("null"));
  EXPECT_FALSE(IsNullDevice("nul.txt"));
}

}  // namespace
}  // namespace diskcat::cmd
