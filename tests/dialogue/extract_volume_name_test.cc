/*
 * Puts a line into the first listing buffer, calls ExtractVolumeName and checks the resulting name
 * and what is left in the buffer.
 */
#include <gtest/gtest.h>

#include "dialogue/run_harness.h"

namespace diskcat::testing {
namespace {

struct NameCase {
  const char* what;
  std::string line;
  std::string name;
};

std::string NameOf(const std::string& line) {
  RunHarness run;
  run.SetUpAsAtStart();
  run.State().ListingLines[0] = line;
  run.cataloguer.ExtractVolumeName();
  return run.State().VolumeName;
}

// In " Volume in drive A is MYDISK" the sixth blank is the one after "is", so the rest is the
// name, and blanks inside or after it are kept. With fewer blanks the cut comes earlier or not at
// all. The words "no label" count only as the exact rest of the line.
TEST(ExtractVolumeNameTest, CutsTheNameAfterTheSixthBlankAndBracketsIt) {
  const NameCase cases[] = {
      {"a plain name", " Volume in drive A is MYDISK", "[MYDISK]"},
      {"a name with an inner blank", " Volume in drive A is MY DISK", "[MY DISK]"},
      {"trailing blanks of the name", " Volume in drive A is MYDISK  ", "[MYDISK  ]"},
      {"a line that ends after the blank after is", " Volume in drive A is ", "[]"},
      {"no blank at all", "NOBLANKS", "[NOBLANKS]"},
      {"three blanks: cut after the second", "a b c d", "[c d]"},
      {"two blanks: the searches end on a miss, so the whole line", " Directory of", "[ Directory of]"},
      {"an empty line", "", "[]"},
      {"the listing's words for no label", " Volume in drive A has no label", "No Label"},
      {"no label with a trailing blank is a name", " Volume in drive A has no label ", "[no label ]"},
      {"No label in other letter case is a name", " Volume in drive A is No label", "[No label]"},
      {"NO LABEL is a name", " Volume in drive A is NO LABEL", "[NO LABEL]"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(NameOf(c.line), c.name) << c.what;
}

TEST(ExtractVolumeNameTest, LeavesTheEndMarkerInTheLineBuffer) {
  RunHarness run;
  run.SetUpAsAtStart();
  run.State().ListingLines[0] = " Volume in drive A is MYDISK";
  run.cataloguer.ExtractVolumeName();
  // The byte 0x87 stays at the end of the stored line, so code that reads the buffer afterwards
  // must allow for it.
  EXPECT_EQ(run.State().ListingLines[0], " Volume in drive A is MYDISK\x87");
  EXPECT_EQ(run.ReadFailureReports(), 0);
}

}  // namespace
}  // namespace diskcat::testing
