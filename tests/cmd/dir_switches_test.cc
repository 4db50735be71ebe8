/*
 * Tables of command-line arguments and DIRCMD texts are run through ParseDirArguments, and the
 * switches, operands and bad switch it returns are compared. DIRCMD counts as coming before the
 * command line, and the last setting of a switch wins, so /S in DIRCMD is undone by /-S typed by
 * the user. Unknown switches are ignored in DIRCMD but reported from the command line. No disk
 * image is needed, because only text is parsed.
 */
#include "listing/dir_switches.h"

#include <gtest/gtest.h>

namespace diskcat::listing {
namespace {

// A switch may be joined to the operand, so "A:/s" gives the operand "A:" and the tree switch. A
// slash with nothing after it is no switch, and "A:/" stays whole as an operand. A bare "S" in
// DIRCMD has no effect.
TEST(ParseDirArgumentsTest, SlashSFromDircmdOrTheCommandLineTheLastOneWinning) {
  const struct {
    std::vector<std::string> args;
    const char* dircmd;
    bool whole_tree;
    std::vector<std::string> operands;
  } cases[] = {
      {{"A:"}, "", false, {"A:"}},
      {{"A:", "/s"}, "", true, {"A:"}},
      {{"A:", "/S"}, "", true, {"A:"}},
      {{"/s", "A:"}, "", true, {"A:"}},
      {{"A:/s"}, "", true, {"A:"}},
      {{"A:/"}, "", false, {"A:/"}},
      {{"A:\\"}, "/S", true, {"A:\\"}},
      {{"A:"}, "/S", true, {"A:"}},
      {{"A:"}, "/s", true, {"A:"}},
      {{"A:"}, "  /P /O:N  /S ", true, {"A:"}},
      {{"A:"}, "/P/S/W", true, {"A:"}},
      {{"A:"}, "/W /P", false, {"A:"}},
      {{"A:"}, "S", false, {"A:"}},
      {{"A:"}, "/S /-S", false, {"A:"}},
      {{"A:", "/-S"}, "/S", false, {"A:"}},
      {{"A:", "/-s"}, "/S", false, {"A:"}},
      {{"A:", "/-s", "/s"}, "", true, {"A:"}},
      {{"A:", "/s/-s"}, "", false, {"A:"}},
      {{}, "/S", true, {}},
  };
  for (const auto& c : cases) {
    const DirArguments parsed = ParseDirArguments(c.args, c.dircmd);
    // The arguments are joined just to identify the failing case in the messages.
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(parsed.whole_tree, c.whole_tree) << shown << "DIRCMD=" << c.dircmd;
    EXPECT_EQ(parsed.operands, c.operands) << shown << "DIRCMD=" << c.dircmd;
    EXPECT_FALSE(parsed.bad_switch) << shown;
  }
}

// The two switches are independent: with "/S /A" in DIRCMD, "/-a" clears the hidden entries but
// keeps the whole tree.
TEST(ParseDirArgumentsTest, SlashAFromDircmdOrTheCommandLineBesideSlashS) {
  const struct {
    std::vector<std::string> args;
    const char* dircmd;
    bool whole_tree;
    bool all_entries;
  } cases[] = {
      {{"A:"}, "", false, false},         {{"A:", "/a"}, "", false, true},     {{"A:", "/A"}, "", false, true},
      {{"A:/s/a"}, "", true, true},       {{"A:"}, "/S /A", true, true},       {{"A:"}, "/a", false, true},
      {{"A:", "/-a"}, "/S /A", true, false}, {{"A:", "/-A", "/a"}, "/A", false, true},
      {{"A:", "/a/-a"}, "", false, false}, {{"A:"}, "/A /-A", false, false},
  };
  for (const auto& c : cases) {
    const DirArguments parsed = ParseDirArguments(c.args, c.dircmd);
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(parsed.whole_tree, c.whole_tree) << shown << "DIRCMD=" << c.dircmd;
    EXPECT_EQ(parsed.all_entries, c.all_entries) << shown << "DIRCMD=" << c.dircmd;
    EXPECT_FALSE(parsed.bad_switch) << shown;
    EXPECT_EQ(parsed.operands, std::vector<std::string>{"A:"}) << shown;
  }
}

// /a and /-a are accepted too, as the table above shows. What is reported is the refused part
// alone: "A:/s/p" gives "/p", since "/s" before it is valid.
TEST(ParseDirArgumentsTest, OnTheCommandLineOnlySAndMinusSAreKnown) {
  EXPECT_EQ(ParseDirArguments({"A:", "/w"}, "").bad_switch, "/w");
  EXPECT_EQ(ParseDirArguments({"A:/s/p"}, "").bad_switch, "/p");
  EXPECT_EQ(ParseDirArguments({"A:", "/"}, "").bad_switch, std::nullopt);
  EXPECT_EQ(ParseDirArguments({"A:", "//"}, "").bad_switch, "/");
  EXPECT_EQ(ParseDirArguments({"A:"}, "/W /X").bad_switch, std::nullopt) << "DIRCMD's others are ignored";
  EXPECT_EQ(ParseDirArguments({"A:", "/a:h"}, "").bad_switch, "/a:h") << "attribute letters are not known";
}

}  // namespace
}  // namespace diskcat::listing
