/*
 * Checks DosWildcard against whole names, against short names split into name and extension, and
 * by its first-character test, then the conversion of a typed pattern to code page 437. The
 * conversion matters because the matcher compares bytes of that code page, not UTF-8. The
 * whole-name cases form a table in which each row runs as a test of its own.
 */
#include "find/dos_wildcard.h"

#include <gtest/gtest.h>

#include <string>

using namespace diskcat::find;

namespace diskcat {
namespace {

struct Case {
  const char* name;  // of the test case
  const char* pattern;
  const char* file_name;
  bool matches;
};

// Some rows need the matcher to go back: for "*AB" against "AAB" an empty star fails at the second
// A, so the star has to take one A and try again. The row of many stars has no b to find, and must
// fail without trying every way to share out the letters. Bytes 0x81 and 0x9A are the small and
// capital u with umlaut, which still do not match each other.
const Case kCases[] = {
    {"StarMatchesAnyName", "*", "ANYTHING.TXT", true},
    {"StarMatchesTheEmptyName", "*", "", true},
    {"StarDotStarMatchesANameWithoutDot", "*.*", "README", true},
    {"StarDotStarMatchesNameDotExtension", "*.*", "A.B", true},
    {"TrailingDotMatchesANameWithoutExtension", "README.", "README", true},
    {"TrailingDotRefusesAnExtension", "README.", "README.TXT", false},
    {"LettersMatchInEitherCase", "readme", "ReadMe", true},
    {"QuestionMarkTakesOneCharacter", "R?ADME", "README", true},
    {"QuestionMarkInsideNeedsACharacter", "R?ADME", "RADME", false},
    {"ExtensionFollowsTheLastDot", "*.TXT", "A.TXT.BAK", false},
    {"StarCrossesInnerDots", "*.TXT", "A.B.TXT", true},
    {"StarsMatchInOrder", "A*B*C", "AXXBXXC", true},
    {"StarsRefuseAnotherOrder", "A*B*C", "AXXCXXB", false},
    {"StarTriesLaterStarts", "*AB", "AAB", true},
    // The dot a name without one is taken to end in fills a last `?`, as in DOS.
    {"LastQuestionMarkTakesTheImpliedDot", "???", "AB", true},
    {"QuestionMarksRefuseALongerName", "??", "ABC", false},
    {"QuestionMarkRefusesAWrittenTrailingDot", "A?", "AB.", false},
    {"ExtensionMatchesWhole", "CHESS.EX", "CHESS.EXE", false},
    {"LongNameMatchesWithBlanksInAnyCase", "*PLANS.TXT", "Holiday plans.txt", true},
    // Only a to z have a case; code page 437 bytes are compared as they are.
    {"CodePageLettersHaveNoCase", "\x81*", "\x9A" "X", false},
    {"CodePageBytesMatchThemselves", "\x81*", "\x81X", true},
    {"RepeatedStarsActAsOne", "**A**", "BAB", true},
    {"ManyStarsThatFailStillEnd", "a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
};

class DosWildcardMatches : public ::testing::TestWithParam<Case> {};

TEST_P(DosWildcardMatches, AsDosMatchesNames) {
  const Case& c = GetParam();
  EXPECT_EQ(c.matches, DosWildcard(c.pattern).Matches(c.file_name)) << c.pattern << " against " << c.file_name;
}

// The row's name becomes part of the test's name, so it must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, DosWildcardMatches, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The name and extension come without a dot between them, and an empty extension means a name
// without one. In the last row eight question marks take the letters and the ninth takes the
// implied dot.
TEST(DosWildcard, ShortNamesMatchAsNameDotExtensionOrNameAlone) {
  const struct {
    const char* pattern;
    const char* name;
    const char* extension;
    bool matches;
  } cases[] = {
      {"BUDGET.WK1", "BUDGET", "WK1", true}, {"*.WK1", "BUDGET", "WK1", true}, {"BUDGET", "BUDGET", "WK1", false},
      {"README", "README", "", true},        {"README.", "README", "", true},  {"*.", "README", "", true},
      {"*.", "A", "B", false},               {"R*.*", "README", "", true},     {"?????????", "ABCDEFGH", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.matches, DosWildcard(c.pattern).MatchesShortName(c.name, c.extension))
        << c.pattern << " against " << c.name << "." << c.extension;
  }
}

// A refusal has to be certain, while a yes only means that the name is worth matching in full. A
// leading ? or * therefore accepts any first character.
TEST(DosWildcard, FirstCharacterTestNeverRefusesAMatch) {
  EXPECT_TRUE(DosWildcard("b*").MayStartWith('b'));
  EXPECT_TRUE(DosWildcard("b*").MayStartWith('B'));
  EXPECT_FALSE(DosWildcard("b*").MayStartWith('C'));
  EXPECT_TRUE(DosWildcard("?b").MayStartWith('x'));
  EXPECT_TRUE(DosWildcard("*b").MayStartWith('x'));
}

TEST(PatternToCp437, TypedUtf8BecomesCodePage437) {
  // The literal is split after \xE1 because the E that follows is a hex digit and would be read as
  // part of the escape.
  EXPECT_EQ("GR\x81\xE1" "E.*", PatternToCp437("GR\u00fc\u00df" "E.*"));
  // The length is given because a string built from the literal alone would stop at the zero byte.
  EXPECT_EQ(std::string("A\0B", 3), PatternToCp437("A\u4e2dB"));  // no such character: matches nothing
  EXPECT_EQ("\xFF" "A", PatternToCp437("\xFF" "A"));              // not UTF-8: taken as it is
}

}  // namespace
}  // namespace diskcat
