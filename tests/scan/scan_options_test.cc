/*
 * Turns argument lists into a ScanCommand through one helper and compares the action, the options
 * or the error text that come back. A command line that parses gives kRun with its options filled
 * in, and one that is refused gives kUsageError with a message for the user. The error texts are
 * compared whole, so a change of wording in the parser has to be made here too.
 */
#include "scan/scan_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diskcat::scan {
namespace {

// Builds a writable argv as main would get it, with a program name in slot 0. The name is inserted
// before any pointer is taken, since the insert moves the strings and would leave earlier pointers
// stale.
ScanCommand Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "diskcat-scan");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return ParseScanCommand(static_cast<int>(argv.size()), argv.data());
}

TEST(ScanOptionsTest, ValuesAreTakenJoinedOrSeparate) {
  const ScanCommand joined = Parse({"--output=RUN.CAT", "--master=M.CAT", "--report=r.json", "--clash=skip",
                                    "--unlabelled=skip", "--jobs=3", "--tree", "a", "b"});
  ASSERT_EQ(joined.action, ScanCommand::Action::kRun) << joined.error;
  EXPECT_EQ(joined.options.run_file, "RUN.CAT");
  EXPECT_EQ(joined.options.master, "M.CAT");
  EXPECT_EQ(joined.options.report, "r.json");
  EXPECT_EQ(joined.options.clash, Clash::kSkip);
  EXPECT_EQ(joined.options.unlabelled, Unlabelled::kSkip);
  EXPECT_EQ(joined.options.jobs, 3u);
  EXPECT_TRUE(joined.options.tree);
  EXPECT_EQ(joined.options.paths, (std::vector<std::string>{"a", "b"}));

  const ScanCommand separate = Parse({"-o", "RUN.CAT", "--master", "M.CAT", "--clash", "overwrite", "a"});
  ASSERT_EQ(separate.action, ScanCommand::Action::kRun) << separate.error;
  EXPECT_EQ(separate.options.run_file, "RUN.CAT");
  EXPECT_EQ(separate.options.clash, Clash::kOverwrite);
  // A short option also takes its value joined on, without an equals sign.
  EXPECT_EQ(Parse({"-oRUN.CAT", "a"}).options.run_file, "RUN.CAT");
  // After "--" even words that look like options are paths, and a lone "-" is a path as well.
  EXPECT_EQ(Parse({"-o", "R", "--", "-a", "--tree"}).options.paths, (std::vector<std::string>{"-a", "--tree"}));
  EXPECT_EQ(Parse({"-o", "R", "-"}).options.paths, (std::vector<std::string>{"-"}));
}

TEST(ScanOptionsTest, HelpAndVersionWinAndEverythingElseIsChecked) {
  // Help wins even over an unknown option that stands before it.
  EXPECT_EQ(Parse({"--bogus", "--help"}).action, ScanCommand::Action::kHelp);
  EXPECT_EQ(Parse({"-h"}).action, ScanCommand::Action::kHelp);
  // The -o here lacks its value, yet the version request still wins.
  EXPECT_EQ(Parse({"--version", "-o"}).action, ScanCommand::Action::kVersion);
  EXPECT_EQ(Parse({"-o", "R", "--", "--help"}).action, ScanCommand::Action::kRun);
  // Both ends of the --jobs range are tried from just outside, 0 and 257, and "2x" shows that a
  // number with anything after it is refused. A flag given a value, as in --tree=1, is reported as
  // an unknown option with its whole text.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"-o", "R", "-x", "a"}, "unknown option '-x'"},
      {{"-o", "R", "--tree=1", "a"}, "unknown option '--tree=1'"},
      {{"a"}, "no run catalogue given (-o RUN.CAT)"},
      {{"-o", "R"}, "no image, folder or archive given"},
      {{"a", "-o"}, "option '-o' needs a value"},
      {{"-o", "", "a"}, "the run catalogue's name is empty"},
      {{"-o", "R", "--jobs=0", "a"}, "--jobs takes a number from 1 to 256, not '0'"},
      {{"-o", "R", "--jobs=257", "a"}, "--jobs takes a number from 1 to 256, not '257'"},
      {{"-o", "R", "--jobs=2x", "a"}, "--jobs takes a number from 1 to 256, not '2x'"},
      {{"-o", "R", "--clash=ask", "a"}, "--clash takes rename, skip or overwrite, not 'ask'"},
      {{"-o", "R", "--unlabelled=label", "a"}, "--unlabelled takes file-name or skip, not 'label'"},
  };
  for (const auto& c : refused) {
    const ScanCommand command = Parse(c.args);
    EXPECT_EQ(command.action, ScanCommand::Action::kUsageError) << c.error;
    EXPECT_EQ(command.error, c.error);
  }
}

}  // namespace
}  // namespace diskcat::scan
