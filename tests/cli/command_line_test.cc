/*
 * Checks ParseCommandLine from outside, through the action, operands and error it returns and the
 * values its option handlers record. Most tests go through a small program whose handlers write to
 * a list, so the order and number of handler calls can be compared; the flag and optional-value
 * tests build their own argument arrays.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diskcat::cli {
namespace {

// A program with one option of each kind; what they took is written down in `taken`.
struct Program {
  std::vector<std::string> taken;
  // A handler returns an empty string to accept its value and an error text to refuse it. The
  // handlers capture `this`, so a copied Program would still write to the original's list.
  std::vector<Option> options = {
      {"output", 'o', true, [this](const char* value) -> std::string {
         taken.push_back(std::string("output=") + value);
         return {};
       }},
      {"tree", 0, false, [this](const char*) -> std::string {
         taken.push_back("tree");
         return {};
       }},
      {"jobs", 0, true, [this](const char* value) -> std::string {
         if (std::string(value) != "2") return std::string("no jobs '") + value + "'";
         taken.push_back("jobs=2");
         return {};
       }},
  };

  CommandLine Parse(std::vector<std::string> args, LoneDash lone_dash = LoneDash::kOperand) {
    // The program name goes in before any pointer is taken, since inserting moves the strings and
    // would leave earlier pointers dangling.
    args.insert(args.begin(), "program");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The closing null is not counted in the argument count, as with the argv of main.
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data(), options, lone_dash);
  }
};

TEST(CommandLine, OptionsAndOperandsInAnyOrderAndEveryFormOfAValue) {
  Program program;
  // Covers a value attached to a short option, after an equals sign and as the next argument, plus
  // "--out" as a shortened "--output". After "--", even "--tree" is an operand.
  const CommandLine line = program.Parse({"a", "-oX", "--tree", "b", "--output=Y", "-o", "Z", "--out", "W",
                                          "--jobs", "2", "--", "-c", "--tree"});
  ASSERT_EQ(Action::kRun, line.action) << line.error;
  EXPECT_EQ((std::vector<std::string>{"a", "b", "-c", "--tree"}), line.operands);
  EXPECT_EQ((std::vector<std::string>{"output=X", "tree", "output=Y", "output=Z", "output=W", "jobs=2"}), program.taken);
}

TEST(CommandLine, HelpAndVersionWinWhereverTheyStandBeforeTheDoubleDash) {
  // Help and version win over an unknown option, a value its handler would refuse ("--jobs=9") and
  // a missing value, whether the mistake comes before or after them.
  const struct {
    std::vector<std::string> args;
    Action action;
  } cases[] = {
      {{"--bogus", "--help"}, Action::kHelp},
      {{"-h"}, Action::kHelp},
      {{"-hx"}, Action::kHelp},
      {{"--jobs=9", "--version"}, Action::kVersion},
      {{"--version", "-o"}, Action::kVersion},
      {{"--", "--help"}, Action::kRun},
  };
  for (const auto& c : cases) {
    Program program;
    EXPECT_EQ(c.action, program.Parse(c.args).action) << c.args.front();
    EXPECT_TRUE(program.taken.empty()) << "nothing is taken before help or the version";
  }
}

TEST(CommandLine, UsageErrorsNameTheArgumentAsGiven) {
  // In "-qh" the unknown letter comes first and is the error, whereas "-hx" above is help. The
  // last case passes on the handler's own text.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"-qh"}, "unknown option '-q'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--tree=1"}, "unknown option '--tree=1'"},
      {{"a", "-o"}, "option '-o' needs a value"},
      {{"--output"}, "option '--output' needs a value"},
      {{"--jobs=3"}, "no jobs '3'"},
  };
  for (const auto& c : cases) {
    Program program;
    const CommandLine line = program.Parse(c.args);
    EXPECT_EQ(Action::kUsageError, line.action) << c.error;
    EXPECT_EQ(c.error, line.error);
  }
}

TEST(CommandLine, ALoneDashIsAnOperandOrRefused) {
  Program program;
  EXPECT_EQ((std::vector<std::string>{"a", "-"}), program.Parse({"a", "-"}).operands);
  const CommandLine refused = program.Parse({"a", "-"}, LoneDash::kRefused);
  EXPECT_EQ(Action::kUsageError, refused.action);
  EXPECT_EQ("unknown option '-'", refused.error);
  // After "--" a lone dash is an operand even where it is otherwise refused.
  EXPECT_EQ((std::vector<std::string>{"-"}), program.Parse({"--", "-"}, LoneDash::kRefused).operands);
}

TEST(CommandLine, AFlagIsSetByItsOptionAndRefusesAValue) {
  bool dry_run = false;
  const std::vector<Option> options = {Flag("dry-run", dry_run)};
  // Named strings provide the writable characters that an array of char* needs.
  std::string program = "program", refused = "--dry-run=yes", given = "--dry";
  char* with_value[] = {program.data(), refused.data(), nullptr};
  EXPECT_EQ("unknown option '--dry-run=yes'", ParseCommandLine(2, with_value, options, LoneDash::kOperand).error);
  EXPECT_FALSE(dry_run);
  // The refused value left the flag false, so only this shortened form can have set it.
  char* shortened[] = {program.data(), given.data(), nullptr};
  EXPECT_EQ(Action::kRun, ParseCommandLine(2, shortened, options, LoneDash::kOperand).action);
  EXPECT_TRUE(dry_run);
}

TEST(CommandLine, AnOptionalValueIsTakenOnlyAfterAnEqualsSign) {
  std::vector<std::string> taken;
  const std::vector<Option> options = {{"duplicates", 0, true, [&](const char* value) -> std::string {
                                          // A missing value arrives as a null pointer, which must
                                          // not be made into a std::string.
                                          taken.push_back(value == nullptr ? "(none)" : value);
                                          return {};
                                        }, Value::kOptional}};
  std::string program = "program", bare = "--duplicates", with = "--duplicates=content", next = "content";
  // "content" directly follows the bare option, yet stays an operand instead of becoming its
  // value.
  char* argv[] = {program.data(), bare.data(), next.data(), with.data(), nullptr};
  const CommandLine line = ParseCommandLine(4, argv, options, LoneDash::kOperand);
  ASSERT_EQ(Action::kRun, line.action) << line.error;
  EXPECT_EQ((std::vector<std::string>{"content"}), line.operands);
  EXPECT_EQ((std::vector<std::string>{"(none)", "content"}), taken);
}

TEST(CommandLine, EachParseStartsAfresh) {
  Program program;
  // The refusal at "q" leaves "h" unread; the next parse must begin at its own first argument, not
  // resume there.
  ASSERT_EQ(Action::kUsageError, program.Parse({"-qh"}).action);
  EXPECT_EQ((std::vector<std::string>{"a"}), program.Parse({"a"}).operands);
}

}  // namespace
}  // namespace diskcat::cli
